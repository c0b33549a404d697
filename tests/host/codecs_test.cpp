#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/Asn1.h"
#include "host/AsnItem.h"
#include "host/BigNum.h"
#include "host/DataBuffer.h"
#include "host/Hash.h"
#include "host/KeyBase.h"
#include "host/LogBase.h"
#include "host/Pem.h"
#include "host/ScopedOwners.h"
#include "host/SshMessage.h"
#include "host/StringBuffer.h"

namespace vn {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const DataBuffer& db) { return db.getSize() ? Bytes(db.getData2(), db.getData2() + db.getSize()) : Bytes(); }
Bytes fromHex(const char* hex) {
    DataBuffer db;
    EXPECT_TRUE(db.appendEncoded(hex, "hex")) << hex;
    return bytesOf(db);
}
std::string hexOf(const DataBuffer& db) {
    StringBuffer sb;
    db.encodeDB("hex", sb);
    return sb.getString();
}

// ---- Hashes: every digest on the portable route and on the processor's, against OpenSSL.
struct Algo {
    int id;
    const char* name;
    const EVP_MD* (*md)();
} const kAlgos[] = {{_vnHash::MD5, "MD5", EVP_md5},          {_vnHash::SHA1, "SHA-1", EVP_sha1},
                    {_vnHash::SHA224, "SHA-224", EVP_sha224}, {_vnHash::SHA256, "SHA-256", EVP_sha256},
                    {_vnHash::SHA384, "SHA-384", EVP_sha384}, {_vnHash::SHA512, "SHA-512", EVP_sha512}};

Bytes reference(const Algo& a, const Bytes& msg) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), md, &n, a.md(), nullptr), 1);
    return Bytes(md, md + n);
}

// One-shot (into a buffer holding stale bytes: doHash replaces) and streamed in random
// pieces, empty ones and a null pointer included.
void checkDigest(const Algo& a, const Bytes& msg, std::size_t maxPiece, std::mt19937& rng, const std::string& route) {
    const Bytes want = reference(a, msg);
    DataBuffer out;
    out.append("stale", 5);
    ASSERT_TRUE(_vnHash::doHash(msg.data(), static_cast<unsigned>(msg.size()), a.id, out));
    ASSERT_EQ(bytesOf(out), want) << route << " length " << msg.size();
    _vnHash h;
    ASSERT_TRUE(h.start(a.id) && h.update(nullptr, 0));
    for (std::size_t at = 0; at < msg.size();) {
        const std::size_t n = std::min<std::size_t>(rng() % (maxPiece + 1), msg.size() - at);
        ASSERT_TRUE(h.update(msg.data() + at, n));
        at += n;
    }
    DataBuffer streamed;
    ASSERT_TRUE(h.finish(streamed));
    ASSERT_EQ(bytesOf(streamed), want) << route << " pieces, length " << msg.size();
}

TEST(Codecs, HashesMatchOpenSslOnEveryRoute) {
    std::printf("hash seed 20\n");
    std::mt19937 rng(20);
    Bytes all(1000003);
    for (unsigned char& c : all) c = static_cast<unsigned char>(rng());
    for (bool hardware : {false, true}) {
        _vnHash::allowHardware(hardware);
        for (const Algo& a : kAlgos) {
            const std::string route = std::string(a.name) + (hardware ? " hardware" : " portable");
            // Every tail length crosses both block sizes' padding cases (55/56, 111/112).
            for (std::size_t len = 0; len <= 300; ++len) checkDigest(a, Bytes(all.begin(), all.begin() + long(len)), 1 + len / 3, rng, route);
            for (std::size_t len : {4095u, 65536u, 1000003u}) checkDigest(a, Bytes(all.begin(), all.begin() + long(len)), 3000, rng, route);
        }
    }
    _vnHash::allowHardware(true);
    if (!_vnHash::hardwareInUse()) std::printf("note: no SHA extensions here; the portable route ran twice\n");
    DataBuffer in;
    in.append(all.data(), 300);
    unsigned char md[16];
    _vnMd5().digestData(in, md);
    EXPECT_EQ(Bytes(md, md + 16), reference(kAlgos[0], Bytes(all.begin(), all.begin() + 300)));
}

TEST(Codecs, HashIdentifiersAndStreamingMisuse) {
    const unsigned lengths[] = {16, 20, 28, 32, 48, 64};
    for (int id = 1; id <= 6; ++id) EXPECT_EQ(_vnHash::digestLength(id), lengths[id - 1]);
    _vnHash h;
    DataBuffer out;
    for (int id : {0, 7, -1}) {
        EXPECT_EQ(_vnHash::digestLength(id), 0u);
        EXPECT_FALSE(_vnHash::doHash("x", 1, id, out) || h.start(id)) << id;
    }
    // Nothing in progress: before a start, after a failed one, after a finish.
    EXPECT_FALSE(h.update("x", 1) || h.finish(out));
    EXPECT_TRUE(h.start(_vnHash::SHA256));
    EXPECT_FALSE(h.update(nullptr, 1));
    EXPECT_TRUE(h.finish(out));
    EXPECT_EQ(out.getSize(), 32u);
    EXPECT_FALSE(h.finish(out));
    EXPECT_TRUE(_vnHash::doHash(nullptr, 0, _vnHash::SHA256, out));
    EXPECT_FALSE(_vnHash::doHash(nullptr, 1, _vnHash::SHA256, out));
}

// ---- DER.
struct Tree {
    explicit Tree(_vnAsn1* p) : node(p), owner(p) {}
    _vnAsn1* node;
    RefCountedObjectOwner owner;
};

std::string encodeHex(_vnAsn1* node) {
    LogBase log;
    DataBuffer out;
    return node && node->EncodeToDer(out, false, log) ? hexOf(out) : "refused";
}

TEST(Codecs, DerEncodingsKnownAnswers) {
    // kind i: INTEGER, o: OID (decoded back to the same text), n: OCTET STRING of n bytes
    // (the header is compared), d: n nested SEQUENCEs built here (deeper than 33 is refused).
    struct Row {
        char kind;
        const char* in;
        const char* der;
    } const rows[] = {
        {'i', "0", "020100"}, {'i', "127", "02017F"}, {'i', "128", "02020080"}, {'i', "256", "02020100"},
        {'i', "-1", "0201FF"}, {'i', "-128", "020180"}, {'i', "-129", "0202FF7F"},
        {'i', "2147483647", "02047FFFFFFF"}, {'i', "-2147483648", "020480000000"},
        {'o', "1.2.840.10045.3.1.7", "06082A8648CE3D030107"}, {'o', "1.3.36.3.3.2.8.1.1.7", "06092B2403030208010107"},
        {'o', "0.0", "060100"}, {'o', "0.39", "060127"}, {'o', "1.0", "060128"}, {'o', "2.47", "06017F"},
        {'o', "2.48", "06028100"}, {'o', "2.999.3", "0603883703"}, {'o', "1.2.4294967295.16383", "06082A8FFFFFFF7FFF7F"},
        // 128-bit arcs (UUIDs under 2.25), also as the second arc sharing a subidentifier with the 2
        {'o', "2.25.329800735698586629295641978511506172918", "06146983F09DA7EBCFDEE0C7A1A7B2C0948CC8F9D776"},
        {'o', "2.329800735698586629295641978511506172918", "061383F09DA7EBCFDEE0C7A1A7B2C0948CC8F9D846"},
        {'n', "0", "0400"}, {'n', "127", "047F"}, {'n', "128", "048180"}, {'n', "255", "0481FF"},
        {'n', "256", "04820100"}, {'n', "300", "0482012C"},
        {'d', "33", "30"}, {'d', "34", "refused"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        const long v = std::strtol(r.in, nullptr, 10);
        const Bytes body(static_cast<std::size_t>(r.kind == 'n' ? v : 0), 0x5A);
        Tree t(r.kind == 'i' ? _vnAsn1::newInteger(static_cast<int>(v))
               : r.kind == 'o' ? _vnAsn1::newOid(r.in)
               : r.kind == 'n' ? _vnAsn1::newOctetString(body.data(), static_cast<unsigned>(v))
                               : _vnAsn1::newSequence());
        _vnAsn1* inner = t.node;
        for (long level = 1; r.kind == 'd' && level < v; ++level) {
            _vnAsn1* child = _vnAsn1::newSequence();
            ASSERT_TRUE(inner->AppendPart(child));
            inner = child;
        }
        const std::string hex = encodeHex(t.node);
        EXPECT_EQ(r.kind == 'i' || r.kind == 'o' ? hex : hex.substr(0, std::string(r.der).size()), r.der);
        if (r.kind == 'i' || r.kind == 'o') {
            LogBase log;
            unsigned consumed = 0;
            const Bytes der = fromHex(r.der);
            Tree back(_vnAsn1::DecodeToAsn(der.data(), static_cast<unsigned>(der.size()), consumed, log));
            ASSERT_NE(back.node, nullptr);
            StringBuffer oid;
            EXPECT_EQ(r.kind == 'i' ? std::to_string(back.node->asnIntValue()) : (back.node->GetOid(oid), oid.getString()), r.in);
        }
    }
}

// Strict DER gives a tree one encoding: whatever either decoder accepts must encode back to
// exactly the bytes it consumed, and no proper prefix of a valid element is itself valid.
// Mutants sit in exact-size heap blocks so the sanitizer build sees any over-read.
struct Decoder {
    const char* name;
    const char* seed;  // an OpenSSL-written SEC1 key (secp384r1); an ECDSA signature
    bool (*reencode)(const Bytes& der, unsigned& consumed, DataBuffer& again, LogBase& log);
} const kDecoders[] = {
    {"_vnAsn1",
     "3081a40201010430ac54659c1af687aa0f47bf53f8d913087dc59f26562fc4b195ef7a89505ab8217e39b588fdb2"
     "fa97f862ec66e3ec46fca00706052b81040022a164036200049afa1e99ba0e0ff11594e10e12eeb2c64ea24c52ab"
     "56a16b0c9457a53b5a328e23abe19f5910a6066e57f618de752dc11184be12def3fc20da7e2e429d61e1c16861f5"
     "7cc3c182834354fb65f892564942c09a9e417db9292ea1b25ed516a941",
     [](const Bytes& der, unsigned& consumed, DataBuffer& again, LogBase& log) {
         Tree t(_vnAsn1::DecodeToAsn(der.data(), static_cast<unsigned>(der.size()), consumed, log));
         return t.node != nullptr && t.node->EncodeToDer(again, false, log);
     }},
    {"vn_asnItem", "300D02047FFF010202020080020100",
     [](const Bytes& der, unsigned& consumed, DataBuffer& again, LogBase& log) {
         std::unique_ptr<vn_asnItem> t(DerCodec::derToItem(der.data(), static_cast<unsigned>(der.size()), consumed, log));
         return t && DerCodec::itemToDer(*t, again);
     }},
};

Bytes nested(int levels) {
    Bytes der = {0x30, 0x00};
    for (int i = 1; i < levels; ++i) der.insert(der.begin(), {0x30, static_cast<unsigned char>(der.size())});
    return der;
}

TEST(Codecs, DerDecodersAcceptOneEncodingOnly) {
    std::printf("DER mutation seed 5\n");
    for (const Decoder& d : kDecoders) {
        SCOPED_TRACE(d.name);
        const Bytes seed = fromHex(d.seed);
        LogNull quiet;
        unsigned consumed = 0;
        DataBuffer again;
        ASSERT_TRUE(d.reencode(seed, consumed, again, quiet));
        ASSERT_EQ(bytesOf(again), seed);
        for (std::size_t n = 0; n < seed.size(); ++n) {
            DataBuffer unused;
            EXPECT_FALSE(d.reencode(Bytes(seed.begin(), seed.begin() + long(n)), consumed, unused, quiet)) << n;
        }
        std::mt19937 rng(5);
        int accepted = 0;
        for (int round = 0; round < 20000; ++round) {
            Bytes der = seed;
            for (std::size_t e = 0, edits = 1 + rng() % 3; e < edits; ++e) der[rng() % der.size()] = static_cast<unsigned char>(rng());
            if (rng() % 4 == 0) der.resize(rng() % der.size() + 1);
            DataBuffer back;
            consumed = 0;
            if (!d.reencode(der, consumed, back, quiet)) continue;
            ++accepted;
            ASSERT_LE(consumed, der.size());
            ASSERT_EQ(bytesOf(back), Bytes(der.begin(), der.begin() + consumed)) << round;
        }
        EXPECT_GT(accepted, 100);
        // Bytes after the first element are left for the caller.
        Bytes trailing = seed;
        trailing.insert(trailing.end(), {0xFF, 0xFF, 0x00});
        ASSERT_TRUE(d.reencode(trailing, consumed, again, quiet));
        EXPECT_EQ(consumed, seed.size());
        // 32 levels decode, 33 do not, with the line that says why.
        LogBase log;
        EXPECT_TRUE(d.reencode(nested(32), consumed, again, log));
        EXPECT_FALSE(d.reencode(nested(33), consumed, again, log));
        EXPECT_EQ(log.errors(), std::vector<std::string>{"ASN.1 nesting is too deep."}) << log.render();
    }
}

TEST(Codecs, DerDiagnosticAndPkcs8Attributes) {
    struct {
        const char* hex;
        const char* expect;
    } const diag[] = {{"3006020101020102", "INTEGER"}, {"3006020101020102AA", "1 bytes follow"},
                      {"30800000", "indefinite"},      {"30", "truncated"},
                      {"", "0 bytes"}};
    for (const auto& c : diag) {
        DataBuffer der;
        der.appendEncoded(c.hex, "hex");
        LogBase log;
        DerCodec::derDiagnostic(der, log);
        EXPECT_TRUE(log.errors().empty()) << c.hex;
        EXPECT_NE(log.render().find(c.expect), std::string::npos) << c.hex << "\n" << log.render();
    }
    // A huge flat SEQUENCE is summarised, not listed element by element.
    Bytes flat = {0x30, 0x82, 0x05, 0xDC};
    for (int i = 0; i < 500; ++i) flat.insert(flat.end(), {0x02, 0x01, 0x01});
    DataBuffer many;
    many.append(flat.data(), static_cast<unsigned>(flat.size()));
    LogBase summary;
    DerCodec::derDiagnostic(many, summary);
    EXPECT_LT(summary.entries().size(), 80u);

    // [0] IMPLICIT SET OF Attribute with one attribute { 1.2.3, SET { UTF8String "x" } }.
    struct {
        const char* stored;
        bool ok;
    } const attrs[] = {{"", true},         {"A00B300906022A0331030C0178", true},   {"A0020201", false},
                       {"A1", false},      {"A00B300906022A0331030C017800", false}, {"310B300906022A0331030C0178", false}};
    for (const auto& c : attrs) {
        KeyBase base;
        base.m_pkcs8Attributes.appendEncoded(c.stored, "hex");
        Tree info(_vnAsn1::newSequence());
        ASSERT_TRUE(info.node->AppendPart(_vnAsn1::newInteger(0)));
        LogBase log;
        EXPECT_EQ(base.addAttributesToPkcs8(*info.node, log), c.ok) << c.stored;
        EXPECT_EQ(encodeHex(info.node), c.ok && *c.stored ? std::string("3010020100") + c.stored : "3003020100") << c.stored;
        EXPECT_EQ(log.errors().empty(), c.ok) << c.stored;
    }
}

// ---- PEM, base64, SSH packing.
std::string pemOf(const char* label, const Bytes& bytes) {
    DataBuffer der;
    der.append(bytes.data(), static_cast<unsigned>(bytes.size()));
    StringBuffer out;
    LogBase log;
    EXPECT_TRUE(_vnPublicKey::derToPem(label, der, out, log));
    return out.getString();
}

Bytes pattern(unsigned n) {
    Bytes v(n);
    for (unsigned i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 37 + 11);
    return v;
}

// OpenSSL's encoder is the oracle for the text itself, not only for the round trip.
std::string openSslBase64(const Bytes& b) {
    std::string out(4 * ((b.size() + 2) / 3) + 1, '\0');
    out.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), b.data(), static_cast<int>(b.size()))));
    return out;
}

TEST(Codecs, PemWriterLayoutAndRoundTrip) {
    EXPECT_EQ(pemOf("EC PRIVATE KEY", {0x30, 0x00}), "-----BEGIN EC PRIVATE KEY-----\r\nMAA=\r\n-----END EC PRIVATE KEY-----\r\n");
    // 64-character CRLF lines: 48 bytes fill one exactly, 49 spill 4 characters.
    for (unsigned n = 1; n <= 200; ++n) {
        const std::string body = openSslBase64(pattern(n));
        std::string want = "-----BEGIN X509 CRL-----\r\n";
        for (std::size_t at = 0; at < body.size(); at += 64) want += body.substr(at, 64) + "\r\n";
        const std::string pem = pemOf("X509 CRL", pattern(n));
        EXPECT_EQ(pem, want + "-----END X509 CRL-----\r\n");
        StringBuffer label;
        DataBuffer der;
        LogBase log;
        ASSERT_TRUE(PemReader::readFirst(pem.c_str(), label, der, log)) << n;
        EXPECT_STREQ(label.getString(), "X509 CRL");
        EXPECT_EQ(bytesOf(der), pattern(n));
        EXPECT_TRUE(der.isSecure());
    }
    LogBase log;
    DataBuffer der, empty;
    der.appendChar(5);
    StringBuffer out("previous text");
    EXPECT_FALSE(_vnPublicKey::derToPem("A--B", der, out, log));
    EXPECT_EQ(out.getSize(), 0u);
    EXPECT_FALSE(_vnPublicKey::derToPem("X", empty, out, log));
    EXPECT_TRUE(log.hasError("No DER bytes to write as PEM."));
}

TEST(Codecs, Base64EveryTailAndSshPacking) {
    for (unsigned n = 0; n < 70; ++n) {
        DataBuffer db;
        const Bytes p = pattern(n);
        db.append(p.data(), n);
        // One spelling per length: always padded for base64, never for base64url.
        std::string url = openSslBase64(p);
        for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;
        for (const auto& enc : {std::make_pair("base64", openSslBase64(p)), std::make_pair("base64url", url.substr(0, url.find('=')))}) {
            StringBuffer text;
            ASSERT_TRUE(db.encodeDB(enc.first, text));
            EXPECT_EQ(text.getString(), enc.second) << enc.first;
            DataBuffer back;
            ASSERT_TRUE(back.appendEncoded(enc.second.c_str(), enc.first)) << enc.second;
            EXPECT_TRUE(back.equals(db)) << enc.first << " n=" << n;
        }
    }
    for (unsigned len : {0u, 1u, 300u, 70000u}) {
        DataBuffer in, out;
        const Bytes p = pattern(len);
        in.append(p.data(), len);
        out.appendChar(0x77);  // appends after what is there
        ASSERT_TRUE(SshMessage::pack_db(in, out));
        Bytes want = {0x77, static_cast<unsigned char>(len >> 24), static_cast<unsigned char>(len >> 16),
                      static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)};
        want.insert(want.end(), p.begin(), p.end());
        EXPECT_EQ(bytesOf(out), want) << len;
    }
}

}  // namespace
}  // namespace vn
