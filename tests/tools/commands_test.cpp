// The ecckey tool as a user runs it: every subcommand, every form in and out, exit codes.

#include <string>
#include <vector>

#include "ecc/curves/NamedCurves.h"
#include "tools/cli_support.h"

namespace vn {
namespace cli_testing {
namespace {

const char* const kCommands[] = {"demo", "curves", "gen", "pub", "convert", "sign", "verify", "ecdh"};

TEST_F(CliTest, HelpForTheToolAndEveryCommand) {
    Result top = ecckey("--help");
    EXPECT_EQ(top.status, 0);
    for (const char* c : kCommands) {
        EXPECT_NE(top.out.find(std::string("  ") + c + " "), std::string::npos) << c;
        Result r = ecckey(std::string(c) + " --help");
        EXPECT_EQ(r.status, 0) << c;
        EXPECT_EQ(r.out.rfind(std::string("usage: ecckey ") + c, 0), 0u) << c << ": " << r.out;
    }
    Result none = ecckey("");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("usage:"), std::string::npos);
    Result unknown = ecckey("frobnicate");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command 'frobnicate'"), std::string::npos);
}

TEST_F(CliTest, CurvesListsAllFourteen) {
    Result r = ecckey("curves");
    ASSERT_EQ(r.status, 0);
    for (int i = 0; i < kNamedCurveCount; ++i) {
        EXPECT_NE(r.out.find(namedCurveAt(i).name), std::string::npos);
        EXPECT_NE(r.out.find(namedCurveAt(i).oid), std::string::npos);
    }
    EXPECT_NE(r.out.find("p-256"), std::string::npos);  // names match without regard to case
    EXPECT_EQ(ecckey("curves extra").status, 2);
}

TEST_F(CliTest, DemoPassesOnEveryCurve) {
    Result r = ecckey("demo");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (int i = 0; i < kNamedCurveCount; ++i) {
        size_t at = r.out.find(std::string(namedCurveAt(i).name) + " ");
        ASSERT_NE(at, std::string::npos) << namedCurveAt(i).name;
        std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        EXPECT_NE(line.find(" ok"), std::string::npos) << line;
    }
}

// Every output form of a private key, read back by the tool, gives the same key: its SEC1
// form is unchanged. Raw hexadecimal names its curve with --curve.
class CliAllCurves : public CliTest, public ::testing::WithParamInterface<int> {};

TEST_P(CliAllCurves, EveryFormReadsBack) {
    const std::string curve = namedCurveAt(GetParam()).name;
    ASSERT_EQ(ecckeyTo("key.pem", "gen " + curve).status, 0);
    ASSERT_NE(read("key.pem").find("-----BEGIN EC PRIVATE KEY-----"), std::string::npos);
    Result sec1 = ecckey("convert --to sec1 key.pem");
    ASSERT_EQ(sec1.status, 0) << sec1.err;
    EXPECT_EQ(sec1.out, read("key.pem"));
    Result spki = ecckey("pub key.pem");
    ASSERT_EQ(spki.status, 0);

    const bool sshNamed = curve == "secp256r1" || curve == "secp384r1" || curve == "secp521r1" || curve == "secp256k1";
    struct Form {
        const char* name;
        bool isPrivate;
    } const forms[] = {
        {"sec1", true},  {"pkcs8", true},       {"sec1-der", true},    {"pkcs8-der", true}, {"jwk", true},
        {"xml", true},   {"raw-hex", true},     {"spki", false},       {"spki-explicit", false},
        {"spki-der", false}, {"spki-explicit-der", false}, {"jwk-public", false}, {"xml-dsig", false},
        {"ssh", false},
    };
    for (const Form& f : forms) {
        const std::string file = std::string("out.") + f.name;
        Result w = ecckeyTo(file, std::string("convert --to ") + f.name + " key.pem");
        if (std::string(f.name) == "ssh" && !sshNamed) {
            EXPECT_EQ(w.status, 2) << curve;
            EXPECT_NE(w.err.find("SSH has no name for the curve"), std::string::npos) << w.err;
            continue;
        }
        ASSERT_EQ(w.status, 0) << curve << " " << f.name << "\n" << w.err;
        const std::string hint = std::string(f.name) == "raw-hex" ? " --curve " + curve : "";
        Result back = ecckey(std::string("convert --to ") + (f.isPrivate ? "sec1 " : "spki ") + file + hint);
        ASSERT_EQ(back.status, 0) << curve << " " << f.name << "\n" << back.err;
        EXPECT_EQ(back.out, f.isPrivate ? sec1.out : spki.out) << curve << " " << f.name;
        // Standard input works like a file.
        if (std::string(f.name) == "jwk") {
            Result viaStdin = ecckey("convert --to sec1 -", file);
            EXPECT_EQ(viaStdin.out, sec1.out);
        }
    }
    // Private forms of a public key are refused, not faked.
    ASSERT_EQ(ecckeyTo("pub.pem", "pub key.pem").status, 0);
    Result refused = ecckey("convert --to pkcs8 pub.pem");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("needs a private key"), std::string::npos);
}

TEST_P(CliAllCurves, SignVerifyAndAgree) {
    const std::string curve = namedCurveAt(GetParam()).name;
    ASSERT_EQ(ecckeyTo("a.pem", "gen " + curve).status, 0);
    ASSERT_EQ(ecckeyTo("b.pem", "gen " + curve).status, 0);
    ASSERT_EQ(ecckeyTo("a.pub", "pub a.pem").status, 0);
    ASSERT_EQ(ecckeyTo("b.jwk", "pub --to jwk b.pem").status, 0);
    write("msg", "the message\n");
    write("other", "the message.\n");

    const char* const options[] = {"--format der --hash sha256", "--format raw --hash sha384",
                                   "--format ssh --hash sha512", "--format der --hash sha1"};
    for (const std::string opts : options) {
        Result sign = ecckeyTo("sig", "sign --key a.pem " + opts + " msg");
        if (curve == "secp256k1" && opts.find("sha1") != std::string::npos) {
            // The secp256k1 signer takes 32-byte digests only; a shorter one is refused.
            EXPECT_EQ(sign.status, 2);
            EXPECT_NE(sign.err.find("secp256k1 must use SHA256"), std::string::npos) << sign.err;
            continue;
        }
        ASSERT_EQ(sign.status, 0) << curve << opts << sign.err;
        Result ok = ecckey("verify --key a.pub --sig sig " + opts + " msg");
        EXPECT_EQ(ok.status, 0) << curve << opts << ok.err;
        EXPECT_EQ(ok.out, "Verified OK\n");
        Result bad = ecckey("verify --key a.pub --sig sig " + opts + " other");
        EXPECT_EQ(bad.status, 1) << curve << opts;
        EXPECT_EQ(bad.out, "Verification failure\n");
    }
    // The message from standard input; DER and raw recognised without --format.
    ASSERT_EQ(ecckeyTo("sig.raw", "sign --key a.pem --format raw", "msg").status, 0);
    EXPECT_EQ(ecckey("verify --key a.pub --sig sig.raw", "msg").status, 0);
    // A signature by another key fails.
    ASSERT_EQ(ecckeyTo("sig.b", "sign --key b.pem msg").status, 0);
    EXPECT_EQ(ecckey("verify --key a.pub --sig sig.b msg").status, 1);

    Result ab = ecckey("ecdh --key a.pem --peer b.jwk");
    Result ba = ecckey("ecdh --key b.pem --peer a.pub");
    ASSERT_EQ(ab.status, 0) << ab.err;
    EXPECT_EQ(ab.out, ba.out);
    EXPECT_EQ(ab.out.size(), 2 * static_cast<size_t>(namedCurveAt(GetParam()).fieldBytes) + 1);
}

INSTANTIATE_TEST_SUITE_P(Curves, CliAllCurves, ::testing::Range(0, kNamedCurveCount));

TEST_F(CliTest, EcdhRefusesAPointOffTheCurveAndMixedCurves) {
    ASSERT_EQ(ecckeyTo("a.pem", "gen secp256r1").status, 0);
    ASSERT_EQ(ecckeyTo("k1.pem", "gen secp256k1").status, 0);
    ASSERT_EQ(ecckeyTo("a.hex", "pub --to raw-hex a.pem").status, 0);
    std::string hex = read("a.hex");
    hex[hex.size() - 2] = hex[hex.size() - 2] == '0' ? '1' : '0';  // y changed: off the curve
    write("off.hex", hex);
    Result off = ecckey("ecdh --key a.pem --peer off.hex --curve secp256r1");
    EXPECT_EQ(off.status, 2);
    EXPECT_NE(off.err.find("not on the curve"), std::string::npos) << off.err;
    EXPECT_TRUE(off.out.empty());
    Result mixed = ecckey("ecdh --key a.pem --peer k1.pem");
    EXPECT_EQ(mixed.status, 2);
    EXPECT_NE(mixed.err.find("different curves"), std::string::npos);
}

// Bad usage and bad input: exit 2 and a message, never a crash (a crash is status >= 128).
TEST_F(CliTest, BadUsageAndInputExitTwoWithAMessage) {
    ASSERT_EQ(ecckeyTo("key.pem", "gen P-256").status, 0);
    std::string pem = read("key.pem");
    write("truncated.pem", pem.substr(0, pem.size() / 2));
    write("empty", "");
    write("junk", "this is not a key");
    write("badjson", "{\"kty\":\"EC\",\"crv\":\"P-256\",");
    write("badxml", "<ECCKeyValue curve='secp256r1'>zz</ECCKeyValue>");
    write("badder", std::string("\x30\x82\xff\xff\x02\x01", 6));
    write("wronglabel", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    write("msg", "m");
    struct Case {
        std::string args;
        std::string errorText;
    } const cases[] = {
        {"gen", "which curve?"},
        {"gen nosuchcurve", "cannot generate a key"},
        {"gen --bogus P-256", "unknown option '--bogus'"},
        {"convert key.pem", "--to FORM is required"},
        {"convert --to nosuchform key.pem", "unknown output form"},
        {"convert --to sec1 missing.pem", "cannot open"},
        {"convert --to sec1 truncated.pem", "cannot read a key"},
        {"convert --to sec1 empty", "cannot read a key"},
        {"convert --to sec1 junk", "not a key in any form"},
        {"convert --to sec1 badjson", "cannot read a key"},
        {"convert --to sec1 badxml", "cannot read a key"},
        {"convert --to sec1 badder", "cannot read a key"},
        {"convert --to sec1 wronglabel", "does not hold an EC key"},
        {"sign msg", "missing or misplaced option"},
        {"sign --key key.pem --hash md4 msg", "unknown hash"},
        {"sign --key key.pem --format pem msg", "unknown signature format"},
        {"verify --key key.pem msg", "missing or misplaced option"},
        {"ecdh --key key.pem", "--key and --peer are required"},
    };
    for (const Case& c : cases) {
        Result r = ecckey(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.errorText), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
    // The library's own error lines come with the tool's message; --verbose adds the contexts.
    Result quiet = ecckey("convert --to sec1 truncated.pem");
    Result verbose = ecckey("convert --verbose --to sec1 truncated.pem");
    EXPECT_GT(verbose.err.size(), quiet.err.size());
    EXPECT_NE(verbose.err.find("readKey"), std::string::npos) << verbose.err;
    // A garbled signature is a failed verification, not a usage error.
    write("garbage.sig", std::string(70, '\x41'));
    EXPECT_EQ(ecckey("verify --key key.pem --sig garbage.sig msg").status, 1);
}

}  // namespace
}  // namespace cli_testing
}  // namespace vn
