// The ecckey tool as a user runs it: usage and exit codes, every form in and out on every
// curve, signatures and agreement, and a message far larger than the memory it may take.

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "ecc/curves/NamedCurves.h"
#include "support/peer_tools.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ECCKEY_UNDER_ASAN 1
#endif
#endif

namespace vn {
namespace testing_peers {
namespace {

const char* const kCommands[] = {"demo", "curves", "gen", "pub", "convert", "sign", "verify", "ecdh"};

// Inputs the rows read, besides the keys made in the test.
const char* const kFiles[][2] = {
    {"msg", "m"},
    {"empty", ""},
    {"junk", "this is not a key"},
    {"badjson", "{\"kty\":\"EC\",\"crv\":\"P-256\","},
    {"badxml", "<ECCKeyValue curve='secp256r1'>zz</ECCKeyValue>"},
    {"badder", "\x30\x82\xff\xff\x02\x01"},
    {"garbage.sig", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"cert.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"},
    {"enc.pem", "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMAA=\n-----END ENCRYPTED PRIVATE KEY-----\n"},
    {"pw.txt", "pw\n"},
    {"ed.pub", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIAABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f"},
    {"off.jwk", "{\"kty\":\"EC\",\"crv\":\"P-256\",\"x\":\"AAAA\",\"y\":\"BBBB\"}"},
    {"notv1.pem", "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n"},
    {"noblob.pub", "ecdsa-sha2-nistp256"},
    {"badb64.pub", "ecdsa-sha2-nistp256 !!!!"},
    {"short.pub", "ecdsa-sha2-nistp256 AAAA"},
    {"v4.ppk", "PuTTY-User-Key-File-4: ecdsa-sha2-nistp256\n"},
    {"enc.ppk", "PuTTY-User-Key-File-3: ecdsa-sha2-nistp256\nEncryption: aes256-cbc\n"},
    {"nocomment.ppk", "PuTTY-User-Key-File-3: ecdsa-sha2-nistp256\nEncryption: none\n"},
    {"count.ppk", "PuTTY-User-Key-File-3: ecdsa-sha2-nistp256\nEncryption: none\nComment: c\nPublic-Lines: 9\nAAAA\n"},
    {"b64.ppk",
     "PuTTY-User-Key-File-3: ecdsa-sha2-nistp256\nEncryption: none\nComment: c\nPublic-Lines: 1\n!!!!\n"
     "Private-Lines: 1\nAAAA\nPrivate-MAC: 00\n"},
};

// Stdout: "=" exactly the rest ("=" alone: nothing), "^" starts with it, "~" holds it.
struct UsageRow {
    std::string args;
    int exit;
    std::string out;
    const char* err;
    const char* stdinName;
};

std::vector<UsageRow> usageRows() {
    std::vector<UsageRow> rows = {
        {"", 2, "=", "usage:", ""},
        {"frobnicate", 2, "=", "unknown command 'frobnicate'", ""},
        {"--help", 0, "^usage: ecckey COMMAND", "", ""},
        {"--version", 0, "^ecckey ", "", ""},
        {"curves extra", 2, "=", "unexpected argument 'extra'", ""},
        {"curves", 0, "~p-256, prime256v1", "", ""},
        {"gen", 2, "=", "which curve?", ""},
        {"gen nosuchcurve", 2, "=", "cannot generate a key", ""},
        {"gen --bogus P-256", 2, "=", "unknown option '--bogus'", ""},
        {"convert key.pem", 2, "=", "--to FORM is required", ""},
        {"convert --to nosuchform key.pem", 2, "=", "unknown output form", ""},
        {"convert --to sec1 missing.pem", 2, "=", "cannot open", ""},
        {"convert --to sec1 truncated.pem", 2, "=", "cannot read a key", ""},
        {"convert --to sec1 truncated.pem", 2, "=", "  PEM block has no END line.", ""},
        {"convert --verbose --to sec1 truncated.pem", 2, "=", "readKey", ""},
        {"convert --to sec1 empty", 2, "=", "cannot read a key", ""},
        {"convert --to sec1", 2, "=", "cannot read a key from standard input", "junk"},
        {"convert --to sec1 junk", 2, "=", "not a key in any form", ""},
        {"convert --to sec1 badjson", 2, "=", "cannot read a key", ""},
        {"convert --to sec1 badxml", 2, "=", "cannot read a key", ""},
        {"convert --to sec1 badder", 2, "=", "cannot read a key", ""},
        {"convert --to sec1 cert.pem", 2, "=", "does not hold an EC key", ""},
        {"convert --to sec1 enc.pem", 2, "=", "The data is not an EncryptedPrivateKeyInfo.", ""},
        {"convert --to sec1 enc.p8", 2, "=", "enc.p8 is encrypted: give its passphrase with --passin", ""},
        {"convert --to sec1 --passin pass:bad enc.p8", 2, "=", "ecckey convert: wrong passphrase or corrupt file\n", ""},
        {"convert --to sec1 --passin file:pw.txt enc.p8", 0, "^-----BEGIN EC PRIVATE KEY-----\n", "", ""},
        {"convert --to sec1 --passin fd:0 enc.p8", 0, "^-----BEGIN EC PRIVATE KEY-----\n", "", "pw.txt"},
        {"convert --to sec1 --passin env:ECCKEY_UNSET enc.p8", 2, "=", "ECCKEY_UNSET is not set", ""},
        {"convert --to sec1 --passin pw enc.p8", 2, "=", "a passphrase source is pass:TEXT", ""},
        {"convert --to ssh --passout pass:pw key.pem", 2, "=", "cannot be encrypted", ""},
        {"convert --to jwk --point compressed key.pem", 2, "=", "has no compressed point", ""},
        {"convert --to sec1 --point short key.pem", 2, "=", "--point is compressed or uncompressed", ""},
        {"convert --to spki ed.pub", 2, "=", "this is an ssh-ed25519 key; ecckey reads ECDSA keys on prime curves only", ""},
        {"convert --to spki off.jwk", 2, "=", "The public point is not on the curve.", ""},
        {"convert --to sec1 notv1.pem", 2, "=", "Not an openssh-key-v1 file.", ""},
        {"convert --to spki noblob.pub", 2, "=", "needs a key type and a base64 blob", ""},
        {"convert --to spki badb64.pub", 2, "=", "The OpenSSH public key is not valid base64.", ""},
        {"convert --to spki short.pub", 2, "=", "The SSH public key blob is truncated.", ""},
        {"convert --to spki typediff.pub", 2, "=", "The key type before the blob differs", ""},
        {"convert --to sec1 v4.ppk", 2, "=", "Not a PuTTY key file of version 2 or 3.", ""},
        {"convert --to sec1 enc.ppk", 2, "=", "enc.ppk is encrypted: give its passphrase with --passin", ""},
        {"convert --to sec1 nocomment.ppk", 2, "=", "The PuTTY key file lacks a header line.", ""},
        {"convert --to sec1 count.ppk", 2, "=", "The PuTTY key file's line count is wrong.", ""},
        {"convert --to sec1 b64.ppk", 2, "=", "The PuTTY key file's blobs are not valid base64.", ""},
        {"convert --to pkcs8 pub.pem", 2, "=", "needs a private key", ""},
        {"sign msg", 2, "=", "missing or misplaced option", ""},
        {"sign --key key.pem --hash md4 msg", 2, "=", "unknown hash", ""},
        {"sign --key key.pem --format pem msg", 2, "=", "unknown signature format", ""},
        {"sign --key k1.pem --hash sha1 msg", 2, "=", "secp256k1 must use SHA256", ""},
        {"verify --key key.pem msg", 2, "=", "missing or misplaced option", ""},
        // A garbled signature is a failed verification, not bad usage.
        {"verify --key key.pem --sig garbage.sig msg", 1, "=Verification failure\n", "", ""},
        {"ecdh --key key.pem", 2, "=", "--key and --peer are required", ""},
        // The library computes on any point; the tool refuses a peer off the curve.
        {"ecdh --key key.pem --peer off.hex --curve secp256r1", 2, "=", "not on the curve", ""},
        {"ecdh --key key.pem --peer k1.pem", 2, "=", "different curves", ""},
    };
    for (const char* c : kCommands) {
        rows.push_back({"--help", 0, std::string("~\n  ") + c + " ", "", ""});
        rows.push_back({std::string(c) + " --help", 0, std::string("^usage: ecckey ") + c, "", ""});
    }
    return rows;
}

TEST(Commands, UsageTable) {
    Scratch dir;
    ASSERT_TRUE(dir.ok());
    for (const auto& f : kFiles) dir.write(f[0], f[1]);
    // y changed in its last digit is off the curve.
    Result made = dir.bash("", R"SH("$E" gen P-256 > key.pem; "$E" gen secp256k1 > k1.pem; "$E" pub key.pem > pub.pem
"$E" convert --to pkcs8 --passout pass:pw key.pem > enc.p8
head -c 120 key.pem > truncated.pem
"$E" convert --to ssh key.pem | sed 's/^ecdsa-sha2-nistp256 /ecdsa-sha2-nistp384 /' > typediff.pub
h=$("$E" pub --to raw-hex key.pem); case $h in *0) h=${h%?}1;; *) h=${h%?}0;; esac; echo "$h" > off.hex)SH");
    ASSERT_EQ(made.status, 0) << made.err;
    for (const UsageRow& row : usageRows()) {
        SCOPED_TRACE("ecckey " + row.args);
        Result r = dir.tool(row.args, row.stdinName);
        EXPECT_EQ(r.status, row.exit) << r.err;
        const std::string want = row.out.substr(1);
        const bool matches = row.out[0] == '=' ? r.out == want
                             : row.out[0] == '^' ? r.out.compare(0, want.size(), want) == 0
                                                 : r.out.find(want) != std::string::npos;
        EXPECT_TRUE(matches) << "stdout: " << r.out;
        EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    }
}

// The line of a per-curve listing that starts with the curve's name.
std::string lineOf(const std::string& text, const std::string& name) {
    size_t at = text.find("\n" + name + " ");
    return at == std::string::npos ? "" : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// Each curve in one script: every output form read back gives the same key (private forms the
// same SEC1, public forms the same SPKI), standard input works like a file, signatures verify
// and fail as they should, and two keys agree on one secret.
const char kEveryCurve[] = R"SH(
"$E" gen $C > key.pem; has key.pem "-----BEGIN EC PRIVATE KEY-----"
"$E" convert --to sec1 key.pem > sec1; same sec1 key.pem
"$E" pub key.pem > spki
for f in sec1 pkcs8 sec1-der pkcs8-der jwk xml raw-hex; do
  hint=; [ $f != raw-hex ] || hint="--curve $C"
  "$E" convert --to $f key.pem > out.$f || fail "writing $f"
  "$E" convert --to sec1 $hint out.$f > back || fail "reading $f"; same back sec1
done
for f in spki spki-explicit spki-der spki-explicit-der jwk-public xml-dsig ssh; do
  if [ $f = ssh ] && [ -z "$SSH" ]; then refuse "SSH has no name for the curve" "$E" convert --to ssh key.pem; continue; fi
  "$E" convert --to $f key.pem > out.$f || fail "writing $f"
  "$E" convert --to spki out.$f > back || fail "reading $f"; same back spki
done
"$E" convert --to sec1 - < out.jwk > back; same back sec1
printf 'the message\n' > msg; printf 'the message.\n' > other
"$E" sign --key key.pem $OPTS msg > sig || fail "sign $OPTS"
expect 0 "$E" verify --key spki --sig sig $OPTS msg; printf 'Verified OK\n' | cmp -s - got || fail "$OPTS: $(cat got)"
expect 1 "$E" verify --key spki --sig sig $OPTS other; printf 'Verification failure\n' | cmp -s - got || fail "$OPTS"
"$E" sign --key key.pem --format raw < msg > sig.raw; expect 0 "$E" verify --key spki --sig sig.raw < msg
"$E" gen $C > b.pem; "$E" pub --to jwk b.pem > b.jwk
"$E" sign --key b.pem msg > sig.b; expect 1 "$E" verify --key spki --sig sig.b msg
"$E" ecdh --key key.pem --peer b.jwk > ab; "$E" ecdh --key b.pem --peer spki > ba; same ab ba
[ $(wc -c < ab) = $((2 * $BYTES + 1)) ] || fail "secret of $(wc -c < ab) characters"
)SH";

TEST(Commands, EveryCurve) {
    Scratch dir;
    ASSERT_TRUE(dir.ok());
    const Result curves = dir.tool("curves"), demo = dir.tool("demo");
    EXPECT_EQ(demo.status, 0) << demo.err;
    const char* const options[] = {"--format der --hash sha256", "--format raw --hash sha384",
                                   "--format ssh --hash sha512", "--format der --hash sha1"};
    for (int i = 0; i < kNamedCurveCount; ++i) {
        const NamedCurveParams& c = namedCurveAt(i);
        const std::string name = c.name;
        SCOPED_TRACE(name);
        EXPECT_NE(lineOf(curves.out, name).find(c.oid), std::string::npos) << curves.out;
        const std::string demoLine = lineOf(demo.out, name);
        EXPECT_EQ(demoLine.rfind("  ok"), demoLine.size() - 4) << demo.out;

        // One option set a curve, in turn; secp256k1 takes 32-byte digests only.
        const bool k1 = name == "secp256k1";
        const bool ssh = k1 || name == "secp256r1" || name == "secp384r1" || name == "secp521r1";
        const std::string vars = "C=" + name + " BYTES=" + std::to_string(c.fieldBytes) + " SSH=" + (ssh ? "1" : "") +
                                 " OPTS='" + options[k1 ? 2 : i % 4] + "'";
        Result r = dir.bash(vars, kEveryCurve);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// A sparse gigabyte (holes read as zeros, nothing stored) with one real byte at the end: the
// tool streams it in far less address space than the message, and openssl agrees on the
// signature. The sanitizer's shadow memory needs more room than any cap would leave.
TEST(Commands, GigabyteMessageInFixedMemory) {
    Scratch dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(dir.bash("", "\"$E\" gen secp256r1 > key.pem; \"$E\" pub key.pem > key.pub").status, 0);
    const int fd = open(dir.path("big").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "!", 1, off_t{1} << 30), 1);
    close(fd);
#if defined(__SANITIZE_ADDRESS__) || defined(ECCKEY_UNDER_ASAN)
    const std::string cap;
#else
    const std::string cap = "ulimit -v 65536; ";
#endif
    Result r = dir.bash("", cap + "\"$E\" sign --key key.pem big > big.sig && \"$E\" verify --key key.pub --sig big.sig big");
    EXPECT_EQ(r.out, "Verified OK\n") << r.err;
    ECCKEY_NEED_PEER("openssl");
    Result theirs = dir.bash("", "openssl dgst -sha256 -verify key.pub -signature big.sig big");
    EXPECT_EQ(theirs.out, "Verified OK\n") << theirs.err;
}

}  // namespace
}  // namespace testing_peers
}  // namespace vn
