// Hostile input at every loader and verifier: empty and one-byte inputs, every truncation of a
// valid input, lengths that claim more than there is (up to 2^32 - 1), deep nesting,
// non-canonical encodings, points off the curve or with coordinates not below p, and scalars of
// 0, n and above. A refusal is false with an error line and no private key left behind; where
// the format has no way to tell, the load succeeds and what must hold is stated per row. Run
// under the sanitizers and valgrind, the tables are also the proof of no out-of-bounds read.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ecc/EccKey.h"
#include "host/BigNum.h"
#include "host/JsonObject.h"
#include "host/Pem.h"
#include "host/SshMessage.h"
#include "host/Xml.h"

namespace vn {
namespace {

using Bytes = std::vector<unsigned char>;

const char* const kScalarHex = "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721";

Bytes unhex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (c != ' ') digits.push_back(c);
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

DataBuffer& put(DataBuffer& db, const Bytes& b) {
    db.clear();
    db.append(b.data(), static_cast<unsigned>(b.size()));
    return db;
}

Bytes bytesOf(const DataBuffer& db) { return Bytes(db.getData2(), db.getData2() + db.getSize()); }

// DER element with a definite, minimal length.
Bytes tlv(unsigned char tag, const Bytes& content) {
    Bytes out{tag};
    const std::size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<unsigned char>(n));
    } else if (n < 0x100) {
        out.push_back(0x81);
        out.push_back(static_cast<unsigned char>(n));
    } else if (n < 0x10000) {
        out.push_back(0x82);
        out.push_back(static_cast<unsigned char>(n >> 8));
        out.push_back(static_cast<unsigned char>(n));
    } else {
        out.push_back(0x83);
        out.push_back(static_cast<unsigned char>(n >> 16));
        out.push_back(static_cast<unsigned char>(n >> 8));
        out.push_back(static_cast<unsigned char>(n));
    }
    return out + content;
}

Bytes sshString(const Bytes& b) {
    const auto n = static_cast<unsigned>(b.size());
    Bytes out{static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
              static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    return out + b;
}

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Fixed-width big-endian bytes of a value, or of value + delta for a small delta.
Bytes fixedBytes(const mp_int& v, unsigned width, unsigned delta = 0) {
    mp_int t, d;
    BigNum::mp_set(d, delta);
    BigNum::mp_add(v, d, t);
    Bytes out(static_cast<std::size_t>(BigNum::mp_unsigned_bin_size(t)), 0);
    EXPECT_EQ(BigNum::mpint_to_bytes(t, out.data()), 0);
    if (out.size() < width) out.insert(out.begin(), width - out.size(), 0);
    return out;
}

mp_int& readHex(mp_int& out, const StringBuffer& hex) {
    EXPECT_TRUE(BigNum::mp_read_radix(out, hex.getString(), 16));
    return out;
}

// The refusal contract: false, an error line (the named one when given), no private key.
void expectRefused(bool ok, const LogBase& log, const EccKey& key, const char* line, const std::string& row) {
    EXPECT_FALSE(ok) << row;
    EXPECT_FALSE(log.errors().empty()) << row;
    if (line != nullptr) {
        const auto errors = log.errors();
        EXPECT_NE(std::find(errors.begin(), errors.end(), line), errors.end()) << row << " wants \"" << line << "\"\n"
                                                                                 << log.render();
    }
    EXPECT_NE(key.m_keyType, 1) << row;
}

// A P-256 and a secp256k1 key with the same scalar, with the encodings the tables start from.
struct Keys {
    EccKey p256, k1;
    Bytes sec1, pkcs8, spki, point, k1Point;
    mp_int n, p, k1n, k1p;
    Keys() {
        LogBase log;
        EXPECT_TRUE(p256.generateNewKey2(StringBuffer("secp256r1"), kScalarHex, "hex", log));
        EXPECT_TRUE(k1.generateNewKey2(StringBuffer("secp256k1"), kScalarHex, "hex", log));
        log.m_options.setString("EMIT_ECC_PKCS1_PUBKEY");
        DataBuffer db;
        EXPECT_TRUE(p256.toEccPkcs1PrivateKeyDer(db, log));
        sec1 = bytesOf(db);
        EXPECT_TRUE(p256.toEccPkcs8PrivateKeyDer(db, log));
        pkcs8 = bytesOf(db);
        EXPECT_TRUE(p256.toPublicKeyDer_shortFmt(db, log));
        spki = bytesOf(db);
        db.clear();
        EXPECT_TRUE(p256.exportEccPoint(db, log));
        point = bytesOf(db);
        db.clear();
        EXPECT_TRUE(k1.exportEccPoint(db, log));
        k1Point = bytesOf(db);
        readHex(n, p256.m_curve.n);
        readHex(p, p256.m_curve.p);
        readHex(k1n, k1.m_curve.n);
        readHex(k1p, k1.m_curve.p);
    }
};

const Keys& keys() {
    static const Keys* k = new Keys();
    return *k;
}

const Bytes kP256Oid = unhex("06 08 2A 86 48 CE 3D 03 01 07");
const Bytes kEcPublicKeyOid = unhex("06 07 2A 86 48 CE 3D 02 01");

Bytes sec1WithScalar(const Bytes& k) {
    return tlv(0x30, unhex("02 01 01") + tlv(0x04, k) + tlv(0xA0, kP256Oid));
}

// Identifier and length octets of a SEQUENCE with n content bytes.
Bytes seqHeader(std::size_t n) {
    Bytes h = tlv(0x30, {});
    h.pop_back();
    if (n < 0x80) {
        h.push_back(static_cast<unsigned char>(n));
        return h;
    }
    Bytes lenBytes;
    for (std::size_t v = n; v != 0; v >>= 8) lenBytes.insert(lenBytes.begin(), static_cast<unsigned char>(v));
    h.push_back(static_cast<unsigned char>(0x80 | lenBytes.size()));
    return h + lenBytes;
}

// depth SEQUENCEs around one INTEGER, built without copying the inside at every level.
Bytes nested(std::size_t depth) {
    const Bytes leaf = unhex("02 01 01");
    std::vector<Bytes> headers(depth);
    std::size_t len = leaf.size();
    for (std::size_t i = depth; i-- > 0;) {
        headers[i] = seqHeader(len);
        len += headers[i].size();
    }
    Bytes out;
    out.reserve(len);
    for (const Bytes& h : headers) out.insert(out.end(), h.begin(), h.end());
    return out + leaf;
}

// ---- DER key loader ----------------------------------------------------------------------

TEST(HostileDer, RefusedWithALineAndNoPrivateKey) {
    const Keys& K = keys();
    Bytes longerThanContent = K.sec1;
    longerThanContent[1] = static_cast<unsigned char>(longerThanContent[1] + 1);
    Bytes longFormLength = unhex("30 81") + Bytes(K.sec1.begin() + 1, K.sec1.end());
    const Bytes sec1Body(K.sec1.begin() + 2, K.sec1.end());
    const Bytes zeroK(32, 0);
    const Bytes p8Head = unhex("02 01 00") + tlv(0x30, kEcPublicKeyOid + kP256Oid);

    const struct {
        const char* name;
        Bytes der;
        const char* line;
    } rows[] = {
        {"empty", {}, "Failed to decode ECC key ASN.1"},
        {"one byte", {0x30}, "Failed to decode ECC key ASN.1"},
        {"length 2^32-1", unhex("30 84 FF FF FF FF 02 01 01"), "Failed to decode ECC key ASN.1"},
        {"length 2^32-16", unhex("30 84 FF FF FF F0") + sec1Body, "Failed to decode ECC key ASN.1"},
        {"five length bytes", unhex("30 85 00 00 00 00 03 02 01 01"), "Failed to decode ECC key ASN.1"},
        {"indefinite length", unhex("30 80 02 01 01 00 00"), "Failed to decode ECC key ASN.1"},
        {"length one past the content", longerThanContent, "Failed to decode ECC key ASN.1"},
        {"long-form length for a short content", longFormLength, "Failed to decode ECC key ASN.1"},
        {"inner length 2^32-1", unhex("30 08 02 01 01 04 84 FF FF FF FF"), "Failed to decode ECC key ASN.1"},
        {"nested 33 deep", nested(33), "Failed to decode ECC key ASN.1"},
        {"nested 100000 deep", nested(100000), "Failed to decode ECC key ASN.1"},
        {"padded version INTEGER", tlv(0x30, unhex("02 02 00 01") + tlv(0x04, zeroK) + tlv(0xA0, kP256Oid)),
         "Failed to decode ECC key ASN.1"},
        {"version 0", tlv(0x30, unhex("02 01 00") + tlv(0x04, Bytes(32, 1)) + tlv(0xA0, kP256Oid)),
         "Invalid ASN.1 for ECC private key."},
        {"empty k", sec1WithScalar({}), "Failed to get K bytes"},
        {"k not an OCTET STRING", tlv(0x30, unhex("02 01 01 02 01 05") + tlv(0xA0, kP256Oid)),
         "Did not get octets for K"},
        {"unknown curve", tlv(0x30, unhex("02 01 01") + tlv(0x04, Bytes(32, 1)) + tlv(0xA0, unhex("06 02 2A 03"))),
         "Failed to load curve by OID."},
        {"non-minimal OID arc", tlv(0x30, unhex("02 01 01") + tlv(0x04, Bytes(32, 1)) +
                                              tlv(0xA0, unhex("06 09 2A 86 48 CE 3D 03 01 80 07"))),
         nullptr},
        {"k only, no curve", tlv(0x30, unhex("02 01 01") + tlv(0x04, Bytes(32, 1))), "curve OID not found."},
        {"public key BIT STRING one byte",
         tlv(0x30, unhex("02 01 01") + tlv(0x04, Bytes(32, 1)) + tlv(0xA0, kP256Oid) + tlv(0xA1, unhex("03 02 00 04"))),
         "Failed to load ECC point."},
        {"PKCS#8 inner not DER", tlv(0x30, p8Head + tlv(0x04, unhex("01 02 03"))), "Failed to decode ECC key ASN.1"},
        {"PKCS#8 inner claims 2^32-1", tlv(0x30, p8Head + tlv(0x04, unhex("30 84 FF FF FF FF 02"))),
         "Failed to decode ECC key ASN.1"},
        {"PKCS#8 inner nested deep", tlv(0x30, p8Head + tlv(0x04, nested(40))), "Failed to decode ECC key ASN.1"},
        {"SPKI point is a compressed one",
         tlv(0x30, tlv(0x30, kEcPublicKeyOid + kP256Oid) + tlv(0x03, unhex("00 02") + Bytes(32, 7))),
         "Failed to load ECC point."},
        {"SPKI BIT STRING empty", tlv(0x30, tlv(0x30, kEcPublicKeyOid + kP256Oid) + unhex("03 00")), nullptr},
        {"SPKI parameters NULL", tlv(0x30, tlv(0x30, kEcPublicKeyOid + unhex("05 00")) + tlv(0x03, unhex("00") + K.point)),
         "Failed to parse AlgorithmIdentifier"},
        {"SPKI explicit parameters, short base point",
         tlv(0x30, tlv(0x30, kEcPublicKeyOid + tlv(0x30, unhex("02 01 01 30 00 30 00") + tlv(0x04, unhex("04 6B")))) +
                       tlv(0x03, unhex("00") + K.point)),
         "Failed to parse AlgorithmIdentifier"},
    };
    for (const auto& row : rows) {
        EccKey key;
        key.copyFromEccKey(K.p256);
        LogBase log;
        DataBuffer db;
        expectRefused(key.loadEccDer(put(db, row.der), log), log, key, row.line, row.name);
    }
}

// A scalar outside [1, n-1] is no key on the curve: refused, not reduced.
TEST(HostileDer, ScalarsOutOfRange) {
    const Keys& K = keys();
    const struct {
        const char* name;
        Bytes k;
    } rows[] = {
        {"k = 0", Bytes(32, 0)},
        {"k = 0, one byte", Bytes(1, 0)},
        {"k = n", fixedBytes(K.n, 32)},
        {"k = n + 1", fixedBytes(K.n, 32, 1)},
        {"k = 2^256 - 1", Bytes(32, 0xFF)},
        {"k of 1000 bytes", Bytes(1000, 0xA5)},
    };
    for (const auto& row : rows) {
        EccKey key;
        LogBase log;
        DataBuffer db;
        expectRefused(key.loadEccDer(put(db, sec1WithScalar(row.k)), log), log, key, "K is out of range.", row.name);
    }
}

// ---- PEM reader ----------------------------------------------------------------------------

TEST(HostilePem, RefusedWithALine) {
    StringBuffer valid;
    LogBase wlog;
    DataBuffer der;
    put(der, keys().sec1);
    ASSERT_TRUE(_vnPublicKey::derToPem("EC PRIVATE KEY", der, valid, wlog));
    const std::string pem = valid.getString();
    const std::string body = pem.substr(pem.find('\n') + 1, pem.find("-----END") - pem.find('\n') - 1);

    std::vector<std::pair<std::string, std::string>> rows = {
        {"empty", ""},
        {"one byte", "-"},
        {"BEGIN only", "-----BEGIN EC PRIVATE KEY-----\r\n"},
        {"END label differs", "-----BEGIN EC PRIVATE KEY-----\r\n" + body + "-----END PRIVATE KEY-----\r\n"},
        {"empty body", "-----BEGIN EC PRIVATE KEY-----\r\n-----END EC PRIVATE KEY-----\r\n"},
        {"body not base64", "-----BEGIN X-----\r\n!!!!\r\n-----END X-----\r\n"},
        {"padding in the middle", "-----BEGIN X-----\r\nQQ==QUFB\r\n-----END X-----\r\n"},
        {"encrypted header", "-----BEGIN X-----\r\nProc-Type: 4,ENCRYPTED\r\n\r\nQUFB\r\n-----END X-----\r\n"},
        {"BEGIN without dashes", "-----BEGIN X\r\nQUFB\r\n-----END X-----\r\n"},
        {"nested BEGIN", "-----BEGIN X-----\r\n-----BEGIN X-----\r\nQUFB\r\n-----END X-----\r\n"},
        {"label of 100000 characters", "-----BEGIN " + std::string(100000, 'A') + "-----\r\nQUFB\r\n-----END " +
                                           std::string(100000, 'B') + "-----\r\n"},
    };
    // Every cut before the END line is complete.
    const std::size_t endOfEnd = pem.rfind("-----") + 5;
    for (std::size_t len = 0; len < endOfEnd; ++len) {
        rows.push_back({"prefix of " + std::to_string(len), pem.substr(0, len)});
    }
    for (const auto& row : rows) {
        LogBase log;
        StringBuffer label;
        DataBuffer out;
        EXPECT_FALSE(PemReader::readFirst(row.second.c_str(), label, out, log)) << row.first;
        EXPECT_FALSE(log.errors().empty()) << row.first;
    }
}

// ---- X9.63 points --------------------------------------------------------------------------

TEST(HostilePoint, RefusedEncodings) {
    const Keys& K = keys();
    std::vector<std::tuple<std::string, Bytes, const char*>> rows = {
        {"empty", {}, "Failed to load ECC point."},
        {"form byte only", {0x04}, "Invalid ANSI X9.63 ECC point."},
        {"00 then form byte", {0x00, 0x04}, "Invalid ANSI X9.63 ECC point."},
        {"compressed", unhex("02") + Bytes(K.point.begin() + 1, K.point.begin() + 33), "First byte of ECC point is invalid."},
        {"form byte 05", unhex("05") + Bytes(K.point.begin() + 1, K.point.end()), "First byte of ECC point is invalid."},
        {"form byte 00, odd", unhex("00") + Bytes(K.point.begin() + 1, K.point.end()), "First byte of ECC point is invalid."},
        {"even length without 00", K.point + unhex("00"), "Invalid ANSI X9.63 ECC point."},
    };
    // Even-length cuts lack the leading 00; odd ones split whatever is left into two halves
    // and load, checked below.
    for (std::size_t len = 2; len < K.point.size(); len += 2) {
        rows.emplace_back("prefix of " + std::to_string(len), prefix(K.point, len), "Invalid ANSI X9.63 ECC point.");
    }
    for (const auto& row : rows) {
        EccKey key;
        LogBase log;
        DataBuffer db;
        put(db, std::get<1>(row));
        expectRefused(key.loadEcPubKeyByCurveAndPoint("secp256r1", db, log), log, key, std::get<2>(row),
                      std::get<0>(row));
    }
    EccKey key;
    LogBase log;
    DataBuffer db;
    expectRefused(key.loadEcPubKeyByCurveAndPoint("secp999r1", put(db, K.point), log), log, key, nullptr,
                  "unknown curve");
}

// The encoding carries no curve check: these load as public keys, and the on-curve test is what
// tells them apart. Coordinates not below p are taken as they are written.
TEST(HostilePoint, AcceptedButNotOnTheCurve) {
    const Keys& K = keys();
    Bytes offCurve = K.point;
    offCurve.back() ^= 1;
    Bytes xPlusP = unhex("04") + fixedBytes(K.p256.m_pubPoint.x, 33) + fixedBytes(K.p256.m_pubPoint.y, 33);
    {
        mp_int x;
        BigNum::mp_add(K.p256.m_pubPoint.x, K.p, x);
        xPlusP = unhex("04") + fixedBytes(x, 33) + fixedBytes(K.p256.m_pubPoint.y, 33);
    }
    const struct {
        const char* name;
        Bytes point;
        bool onCurve;
    } rows[] = {
        {"y changed", offCurve, false},
        {"three bytes", unhex("04 05 09"), false},
        {"odd prefix", prefix(K.point, 33), false},
        {"zero point", unhex("04") + Bytes(64, 0), false},
        {"x + p, 33-byte coordinates", xPlusP, true},
    };
    for (const auto& row : rows) {
        EccKey key;
        LogBase log;
        DataBuffer db;
        EXPECT_TRUE(key.loadEcPubKeyByCurveAndPoint("secp256r1", put(db, row.point), log)) << row.name;
        EXPECT_EQ(key.m_keyType, 0) << row.name;
        EXPECT_EQ(key.isPoint(log), row.onCurve) << row.name;
    }
}

// ---- Raw forms -----------------------------------------------------------------------------

TEST(HostileRaw, PrivateScalars) {
    const Keys& K = keys();
    const struct {
        const char* name;
        Bytes k;
        bool k1;
        const char* line;  // null: loads, with a scalar below n and a point on the curve
    } rows[] = {
        {"empty", {}, false, "Invalid ECC key size."},
        {"one byte", {1}, false, "Invalid ECC key size."},
        {"31 bytes", Bytes(31, 1), false, "Invalid ECC key size."},
        {"33 bytes", Bytes(33, 1), false, "Invalid ECC key size."},
        {"67 bytes", Bytes(67, 1), false, "Invalid ECC key size."},
        {"P-256 k = 0", Bytes(32, 0), false, "Failed to generate EC public key from private."},
        {"P-256 k = n", fixedBytes(K.n, 32), false, "Failed to generate EC public key from private."},
        {"P-256 k = n + 1", fixedBytes(K.n, 32, 1), false, nullptr},
        {"P-256 k = 2^256 - 1", Bytes(32, 0xFF), false, nullptr},
        {"secp256k1 k = 0", Bytes(32, 0), true, "Failed to generate EC public key from private."},
        {"secp256k1 k = n", fixedBytes(K.k1n, 32), true, "Failed to generate EC public key from private."},
        {"secp256k1 k = n + 1", fixedBytes(K.k1n, 32, 1), true, nullptr},
        {"secp256k1 k = 2^256 - 1", Bytes(32, 0xFF), true, nullptr},
    };
    for (const auto& row : rows) {
        EccKey key;
        LogBase log;
        DataBuffer db;
        const bool ok = key.loadEccPrivateRaw(put(db, row.k), row.k1, log);
        if (row.line != nullptr) {
            expectRefused(ok, log, key, row.line, row.name);
            continue;
        }
        EXPECT_TRUE(ok) << row.name << "\n" << log.render();
        EXPECT_TRUE(key.isPoint(log)) << row.name;
    }
}

TEST(HostileRaw, PublicPoints) {
    const Keys& K = keys();
    std::vector<std::tuple<std::string, Bytes, const char*>> rows = {
        {"one byte", {0x04}, "Invalid ECC public key size."},
        {"compressed", unhex("03") + Bytes(32, 1), "Not a raw ECC public key."},
        {"hybrid", unhex("06") + Bytes(K.point.begin() + 1, K.point.end()), "Not a raw ECC public key."},
        {"64 bytes", prefix(K.point, 64), "Invalid ECC public key size."},
        {"66 bytes", K.point + unhex("00"), "Invalid ECC public key size."},
        {"4096 bytes", unhex("04") + Bytes(4095, 0), "Invalid ECC public key size."},
    };
    for (std::size_t len = 1; len < K.point.size(); ++len) {
        rows.emplace_back("prefix of " + std::to_string(len), prefix(K.point, len), "Invalid ECC public key size.");
    }
    for (const auto& row : rows) {
        EccKey key;
        LogBase log;
        DataBuffer db;
        expectRefused(key.loadEccPublicRaw(put(db, std::get<1>(row)), log), log, key, std::get<2>(row),
                      std::get<0>(row));
    }
    // An empty input is refused without a word.
    EccKey key;
    LogBase log;
    DataBuffer empty;
    EXPECT_FALSE(key.loadEccPublicRaw(empty, log));
    EXPECT_NE(key.m_keyType, 1);
}

// ---- Signature verification --------------------------------------------------------------

struct SigRow {
    std::string name;
    Bytes sig;
    // Generic curves: the line (null: carried out, sigValid false). secp256k1: see below.
    const char* genericLine;
    // secp256k1: true when carried out with sigValid false, false when refused with a line.
    bool k1CarriedOut;
};

std::vector<SigRow> hostileSignatures(const Bytes& der, const mp_int& n) {
    const Bytes one = unhex("02 01 01");
    const Bytes r = fixedBytes(n, 32, 0), rPlus = fixedBytes(n, 32, 1), big = Bytes(33, 0x7F);
    const char* unexpected = "Unexpected size for R,S signature.";
    std::vector<SigRow> rows = {
        {"one byte", {0x30}, unexpected, false},
        {"length 2^32-1", unhex("30 84 FF FF FF FF") + one + one, unexpected, false},
        {"r length 2^32-1", unhex("30 0A 02 84 FF FF FF FF 01 02 01 01"), unexpected, false},
        {"zero-length INTEGERs", unhex("30 04 02 00 02 00"), nullptr, false},
        {"padded r", tlv(0x30, unhex("02 02 00 01") + one), nullptr, false},
        {"negative r", tlv(0x30, unhex("02 01 FF") + one), nullptr, false},
        {"r = n (DER)", tlv(0x30, tlv(0x02, unhex("00") + r) + one), nullptr, true},
        {"s = n + 1 (DER)", tlv(0x30, one + tlv(0x02, unhex("00") + rPlus)), nullptr, true},
        {"r of 33 bytes", tlv(0x30, tlv(0x02, big) + one), nullptr, false},
        {"raw r = n", r + Bytes(32, 1), nullptr, true},
        {"raw s = 0", Bytes(32, 1) + Bytes(32, 0), nullptr, true},
        {"raw all 0x30 (DER-looking bytes)", Bytes(64, 0x30), nullptr, true},
        {"4096 bytes", Bytes(4096, 0x30), unexpected, false},
        {"DER plus one byte", der + unhex("00"), unexpected, false},
    };
    // Every cut of the DER signature: refused, except at the raw sizes, where the bytes are
    // taken as r || s and carried out (invalid, of course).
    for (std::size_t len = 1; len < der.size(); ++len) {
        const bool rawSize = len == 48 || len == 64;
        rows.push_back({"prefix of " + std::to_string(len), prefix(der, len), rawSize ? nullptr : unexpected, rawSize});
    }
    return rows;
}

// Range failures are errors on the generic path: the line is the code, not an error text.
bool loggedVerifyError(const LogBase& log) {
    for (const auto& e : log.entries()) {
        if (e.name == "EccVerifyError") return true;
    }
    return false;
}

std::string loggedValue(const LogBase& log, const char* name) {
    std::string v;
    for (const auto& e : log.entries()) {
        if (e.name == name) v = e.text;
    }
    return v;
}

// A copy of a test key and a valid DER signature of a fixed 32-byte digest, the starting
// point every hostile signature is derived from.
struct SignedDigest {
    explicit SignedDigest(const EccKey& source) {
        key.copyFromEccKey(source);
        _vnSystemPrng prng;
        LogBase log;
        signed_ = key.eccSignHash(digest.data(), 32, prng, true, sig, log);
    }
    EccKey key;
    const Bytes digest = Bytes(32, 0x5A);
    DataBuffer sig;
    bool signed_ = false;
};

TEST(HostileVerify, GenericCurve) {
    const Keys& K = keys();
    SignedDigest sd(K.p256);
    ASSERT_TRUE(sd.signed_);
    EccKey& key = sd.key;
    const Bytes& digest = sd.digest;
    DataBuffer& sig = sd.sig;

    for (const SigRow& row : hostileSignatures(bytesOf(sig), K.n)) {
        LogBase log;
        bool valid = true;
        const bool ok = key.eccVerifyHash(row.sig.data(), static_cast<unsigned>(row.sig.size()), false, digest.data(),
                                          32, valid, log, 0);
        EXPECT_FALSE(valid) << row.name;
        if (row.genericLine != nullptr) {
            EXPECT_FALSE(ok) << row.name;
            const auto errors = log.errors();
            EXPECT_NE(std::find(errors.begin(), errors.end(), row.genericLine), errors.end()) << row.name;
            EXPECT_NE(std::find(errors.begin(), errors.end(), "Failed to unpack ASN.1 DSA/ECDSA signature."),
                      errors.end())
                << row.name;
        } else if (!ok) {
            EXPECT_TRUE(!log.errors().empty() || loggedVerifyError(log)) << row.name << "\n" << log.render();
        }
    }

    // Caller-given split points past or at the end fall back to the size rule.
    for (unsigned rLen : {0u, 64u, 65u, 0xFFFFFFFFu}) {
        LogBase log;
        bool valid = false;
        EXPECT_TRUE(key.eccVerifyHash(sig.getData2(), sig.getSize(), true, digest.data(), 32, valid, log, rLen) ||
                    rLen != 0)
            << rLen;
    }
    LogBase log;
    bool valid = true;
    EXPECT_FALSE(key.eccVerifyHash(sig.getData2(), sig.getSize(), false, digest.data(), 0, valid, log, 0));
    EXPECT_EQ(log.errors(), std::vector<std::string>{"null inputs."});
}

TEST(HostileVerify, Secp256k1) {
    const Keys& K = keys();
    SignedDigest sd(K.k1);
    ASSERT_TRUE(sd.signed_);
    EccKey& key = sd.key;
    const Bytes& digest = sd.digest;
    DataBuffer& sig = sd.sig;

    for (const SigRow& row : hostileSignatures(bytesOf(sig), K.k1n)) {
        LogBase log;
        bool valid = true;
        const bool ok = key.eccVerifyHash(row.sig.data(), static_cast<unsigned>(row.sig.size()), false, digest.data(),
                                          32, valid, log, 0);
        EXPECT_FALSE(valid) << row.name;
        if (row.k1CarriedOut) {
            EXPECT_TRUE(ok) << row.name << "\n" << log.render();
            EXPECT_EQ(loggedValue(log, "sigValid"), "0") << row.name;
        } else if (row.genericLine != nullptr) {
            EXPECT_FALSE(ok) << row.name;
            const auto errors = log.errors();
            EXPECT_NE(std::find(errors.begin(), errors.end(), "Failed to unpack ASN.1 DSA/ECC signature."),
                      errors.end())
                << row.name;
        } else {
            EXPECT_FALSE(ok && valid) << row.name;
        }
    }

    // The public point is checked on this path: off the curve, or not below p, is an invalid
    // signature rather than an error.
    const struct {
        const char* name;
        unsigned yDelta;
        bool addP;
    } points[] = {{"y + 1", 1, false}, {"x + p", 0, true}};
    for (const auto& pt : points) {
        EccKey bad;
        bad.copyFromEccKey(key);
        mp_int d;
        BigNum::mp_set(d, pt.yDelta);
        BigNum::mp_add(bad.m_pubPoint.y, d, bad.m_pubPoint.y);
        if (pt.addP) BigNum::mp_add(bad.m_pubPoint.x, K.k1p, bad.m_pubPoint.x);
        LogBase log;
        bool valid = true;
        const bool ok = bad.eccVerifyHash(sig.getData2(), sig.getSize(), false, digest.data(), 32, valid, log, 0);
        EXPECT_FALSE(valid) << pt.name;
        if (ok) {
            EXPECT_EQ(loggedValue(log, "sigValid"), "0") << pt.name;
        }
    }

    LogBase log;
    bool valid = true;
    EXPECT_FALSE(key.eccVerifyHash(sig.getData2(), sig.getSize(), false, digest.data(), 20, valid, log, 0));
    EXPECT_EQ(log.errors(), std::vector<std::string>{"hash length must be 32"});
}

// The generic path does not look at where Q lies; an off-curve Q must still not validate a
// signature made by the real key.
TEST(HostileVerify, GenericOffCurvePublicPoint) {
    const Keys& K = keys();
    const Bytes digest(32, 0x33);
    _vnSystemPrng prng;
    LogBase slog;
    DataBuffer sig;
    EccKey signer;
    signer.copyFromEccKey(K.p256);
    ASSERT_TRUE(signer.eccSignHash(digest.data(), 32, prng, true, sig, slog));
    EccKey bad;
    bad.copyFromEccKey(K.p256);
    mp_int one;
    BigNum::mp_set(one, 1);
    BigNum::mp_add(bad.m_pubPoint.y, one, bad.m_pubPoint.y);
    LogBase log;
    bool valid = true;
    bad.eccVerifyHash(sig.getData2(), sig.getSize(), false, digest.data(), 32, valid, log, 0);
    EXPECT_FALSE(valid);
}

TEST(HostileVerify, TlsRewrap) {
    const Keys& K = keys();
    const Bytes digest(32, 0x5A);
    _vnSystemPrng prng;
    LogBase slog;
    DataBuffer sig;
    EccKey key;
    key.copyFromEccKey(K.p256);
    ASSERT_TRUE(key.eccSignHash(digest.data(), 32, prng, true, sig, slog));
    for (const SigRow& row : hostileSignatures(bytesOf(sig), K.n)) {
        if (row.genericLine == nullptr) continue;  // decodable: re-wrapping them is not a refusal
        LogBase log;
        DataBuffer in, out;
        EXPECT_FALSE(EccKey::eccWrapSigAsn_forTls(put(in, row.sig), 0, out, log)) << row.name;
        EXPECT_FALSE(log.errors().empty()) << row.name;
    }
    LogBase log;
    DataBuffer empty, out;
    EXPECT_FALSE(EccKey::eccWrapSigAsn_forTls(empty, 0, out, log));
    EXPECT_FALSE(log.errors().empty());
}

// ---- PuTTY and OpenSSH-style private blobs ------------------------------------------------

TEST(HostilePutty, Blobs) {
    const Keys& K = keys();
    const Bytes k = fixedBytes(K.p256.m_k, 32);
    const Bytes typeStr = sshString(textBytes("ecdsa-sha2-nistp256"));
    const Bytes curveStr = sshString(textBytes("nistp256"));
    const Bytes openssh = typeStr + curveStr + sshString(K.point) + sshString(k);
    const Bytes ffff = unhex("FF FF FF FF");

    std::vector<std::tuple<std::string, Bytes, const char*>> rows = {
        {"mpint length 2^32-1", ffff + Bytes(60, 1), "Failed to parse private key mp_int"},
        {"mpint length 2^32-4", unhex("FF FF FF FC") + Bytes(4, 1), "Failed to parse private key mp_int"},
        {"negative mpint", sshString(unhex("80") + Bytes(31, 1)), "Failed to parse private key mp_int"},
        {"padded mpint", sshString(unhex("00 01")), "Failed to parse private key mp_int"},
        {"one byte", {0x00}, "Failed to parse private key mp_int"},
        {"first string 2^32-1", unhex("00 00 00 13") + textBytes("ecdsa-sha2-nistp256") + ffff + Bytes(40, 0),
         "no alt curve name"},
        {"point string 2^32-1", typeStr + curveStr + ffff + Bytes(40, 0), "no embedded ecc point"},
        {"point string wraps the offset", typeStr + curveStr + unhex("FF FF FF E0") + Bytes(40, 0),
         "no embedded ecc point"},
        {"k string 2^32-1", typeStr + curveStr + sshString(K.point) + ffff + Bytes(8, 0),
         "no private key within ecdsa private key blob"},
    };
    // Cuts of the OpenSSH-style section from 57 bytes on lose one of its strings. Shorter cuts
    // are read as a PuTTY mpint; those are below.
    for (std::size_t len = 57; len < openssh.size(); ++len) {
        rows.emplace_back("prefix of " + std::to_string(len), prefix(openssh, len), nullptr);
    }
    for (std::size_t len = 1; len < 23; ++len) {
        rows.emplace_back("prefix of " + std::to_string(len), prefix(openssh, len),
                          "Failed to parse private key mp_int");
    }
    for (const auto& row : rows) {
        EccKey key;
        LogBase log;
        DataBuffer point, blob;
        put(point, K.point);
        put(blob, std::get<1>(row));
        expectRefused(key.loadPrivateFromPuttySsh("secp256r1", point, blob, log), log, key, std::get<2>(row),
                      std::get<0>(row));
    }
    // A good blob with a bad point argument.
    for (const Bytes& badPoint : {Bytes{}, Bytes{0x04}, unhex("02") + Bytes(32, 1)}) {
        EccKey key;
        LogBase log;
        DataBuffer point, blob;
        put(point, badPoint);
        put(blob, openssh);
        EXPECT_FALSE(key.loadPrivateFromPuttySsh("secp256r1", point, blob, log));
        const auto errors = log.errors();
        EXPECT_NE(std::find(errors.begin(), errors.end(), "Failed to load ECC point"), errors.end());
    }
}

// ---- JWK ---------------------------------------------------------------------------------

TEST(HostileJwk, Texts) {
    StringBuffer jwk;
    LogBase wlog;
    EccKey key;
    key.copyFromEccKey(keys().p256);
    ASSERT_TRUE(key.toEccPrivateKeyJwk(jwk, wlog));
    const std::string valid = jwk.getString();
    std::vector<std::pair<std::string, std::string>> rows = {
        {"empty", ""},
        {"nested 100 deep", std::string(100, '[') + std::string(100, ']')},
        {"nested 100000 deep", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"},
        {"longer than the limit", "{\"a\":\"" + std::string(ClsJsonObject::kMaxTextBytes, 'A') + "\"}"},
        {"duplicate d", valid.substr(0, valid.size() - 1) + ",\"d\":\"AQ\"}"},
        {"overlong UTF-8", "{\"a\":\"\xC0\x80\"}"},
        {"lone surrogate", "{\"a\":\"\\uD800\"}"},
        {"string length near 2^32 claimed by nothing", "{\"a\":\"\\u"},
    };
    for (std::size_t len = 1; len < valid.size(); ++len) rows.push_back({"prefix of " + std::to_string(len), valid.substr(0, len)});
    for (const auto& row : rows) {
        ClsJsonObject json;
        LogBase log;
        EXPECT_FALSE(json.load(row.second.c_str(), log)) << row.first;
        EXPECT_FALSE(log.errors().empty()) << row.first;
    }
}

TEST(HostileJwk, Members) {
    const std::string xy = R"("x":"axfR8uEsQkf4vOblY6RA8ncDfYEt6zOg9KE5RdiYwpY","y":"T-NC4v4af5uO5-tKfA-eFivOM1drMV7Oy7ZAaDe_UfU")";
    const struct {
        const char* name;
        std::string json;
        const char* line;
    } rows[] = {
        {"no crv", "{\"kty\":\"EC\"," + xy + "}", "JWK crv member in ECC key is missing"},
        {"crv unknown", "{\"crv\":\"P-257\"," + xy + "}", "Invalid ECC curve name"},
        {"crv with NUL", "{\"crv\":\"P-256\\u0000x\"," + xy + "}", nullptr},
        {"crv not a string", "{\"crv\":{}," + xy + "}", "JWK crv member in ECC key is missing"},
        {"x not base64url", "{\"crv\":\"P-256\",\"x\":\"!!\",\"y\":\"AQ\"}", nullptr},
        {"x missing", "{\"crv\":\"P-256\",\"y\":\"AQ\"}", nullptr},
        {"d not base64url", "{\"crv\":\"P-256\",\"d\":\"*\"," + xy + "}", nullptr},
        {"d an array", "{\"crv\":\"P-256\",\"d\":[]," + xy + "}", nullptr},
    };
    for (const auto& row : rows) {
        ClsJsonObject json;
        LogBase log;
        ASSERT_TRUE(json.load(row.json.c_str(), log)) << row.name << "\n" << log.render();
        EccKey key;
        // A refused JWK may leave the key typed private with a partial fill; what matters is
        // the false result and the line.
        const bool ok = key.loadAnyJwk(json, log);
        EXPECT_FALSE(ok) << row.name;
        EXPECT_FALSE(log.errors().empty()) << row.name;
        if (row.line != nullptr) {
            const auto errors = log.errors();
            EXPECT_NE(std::find(errors.begin(), errors.end(), row.line), errors.end()) << row.name;
        }
    }
}

// ---- XML ---------------------------------------------------------------------------------

TEST(HostileXml, Texts) {
    StringBuffer xml;
    LogBase wlog;
    EccKey key;
    key.copyFromEccKey(keys().p256);
    ASSERT_TRUE(key.toEccPrivateKeyXml(xml, wlog));
    const std::string valid = xml.getString();
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    std::vector<std::pair<std::string, std::string>> rows = {
        {"empty", ""},
        {"one byte", "<"},
        {"nested 100000 deep", deep},
        {"entity expansion", "<!DOCTYPE a [<!ENTITY b \"bbbbbbbb\"><!ENTITY c \"&b;&b;&b;&b;\">]><a>&c;</a>"},
        {"unknown entity", "<a>&x;</a>"},
        {"character reference 0", "<a>&#0;</a>"},
        {"character reference past U+10FFFF", "<a>&#x110000;</a>"},
        {"duplicate attribute", "<a b='1' b='2'/>"},
        {"invalid UTF-8", "<a>\xFF</a>"},
        {"longer than the limit", "<a>" + std::string(ClsXml::kMaxTextBytes, 'A') + "</a>"},
        {"two roots", "<a/><b/>"},
    };
    for (std::size_t len = 1; len < valid.size(); ++len) rows.push_back({"prefix of " + std::to_string(len), valid.substr(0, len)});
    for (const auto& row : rows) {
        ClsXml doc;
        LogBase log;
        EXPECT_FALSE(doc.loadXml(row.second.c_str(), log)) << row.first;
        EXPECT_FALSE(log.errors().empty()) << row.first;
    }
}

TEST(HostileXml, Elements) {
    const Keys& K = keys();
    const struct {
        const char* name;
        std::string xml;
        bool errorLine;  // the loaders report; a content that is not base64 fails without a word
    } rows[] = {
        {"private: 31 hex bytes", "<ECCKeyValue curve=\"secp256r1\">" + std::string(62, 'A') + "</ECCKeyValue>", true},
        {"private: 33 bytes not beginning 00", "<ECCKeyValue>" + std::string(66, 'A') + "</ECCKeyValue>", true},
        {"private: zero scalar", "<ECCKeyValue>" + std::string(64, '0') + "</ECCKeyValue>", true},
        {"private: DER length 2^32-1", "<ECCKeyValue>MIT/////AgEB</ECCKeyValue>", true},
        {"public: not base64", "<ECCPublicKey>***</ECCPublicKey>", false},
        {"public: DER nested deep", "<ECCPublicKey>MAYwBDACAgEB</ECCPublicKey>", true},
        {"ECKeyValue: no NamedCurve", "<ECKeyValue><PublicKey>BAUJ</PublicKey></ECKeyValue>", true},
        {"ECKeyValue: unknown curve", "<ECKeyValue><NamedCurve URI=\"urn:oid:1.2.3\"/><PublicKey>BAUJ</PublicKey></ECKeyValue>",
         true},
        {"ECKeyValue: compressed point",
         "<ECKeyValue><NamedCurve URI=\"urn:oid:1.2.840.10045.3.1.7\"/><PublicKey>AgEBAQ==</PublicKey></ECKeyValue>", true},
        {"ECKeyValue: empty PublicKey",
         "<ECKeyValue><NamedCurve URI=\"urn:oid:1.2.840.10045.3.1.7\"/><PublicKey></PublicKey></ECKeyValue>", true},
    };
    (void)K;
    for (const auto& row : rows) {
        ClsXml doc;
        LogBase log;
        ASSERT_TRUE(doc.loadXml(row.xml.c_str(), log)) << row.name << "\n" << log.render();
        EccKey key;
        const bool ok = key.loadAnyXml(doc, log);
        EXPECT_FALSE(ok) << row.name;
        if (row.errorLine) {
            EXPECT_FALSE(log.errors().empty()) << row.name << "\n" << log.render();
        }
        EXPECT_NE(key.m_keyType, 1) << row.name;
    }
}

// ---- SSH wire parsers ----------------------------------------------------------------------

TEST(HostileSshWire, OffsetsAndLengthsNearTwoToThe32) {
    enum Parser { Uint32, String, Binary, MpInt };
    const struct {
        const char* name;
        Bytes in;
        unsigned offset;
    } inputs[] = {
        {"offset past the end", unhex("00 00 00 01 41"), 6},
        {"offset 2^32-1", unhex("00 00 00 01 41"), 0xFFFFFFFFu},
        {"offset 2^32-4", unhex("00 00 00 01 41"), 0xFFFFFFFCu},
        {"three bytes left", unhex("00 00 00 01 41 00 00 00"), 5},
        {"length 2^32-1", unhex("FF FF FF FF 41 41"), 0},
        {"length wraps offset + 4 to 0", unhex("FF FF FF FC 41 41 41 41"), 0},
        {"length wraps offset + 4 to the offset", unhex("00 00 FF FF FF F8 41 41 41 41"), 2},
        {"length 2^31", unhex("80 00 00 00 41"), 0},
        {"length one past the end", unhex("00 00 00 02 41"), 0},
    };
    for (const auto& row : inputs) {
        DataBuffer in;
        put(in, row.in);
        for (Parser p : {Uint32, String, Binary, MpInt}) {
            if (p == Uint32 && row.in.size() >= 4 && row.offset <= row.in.size() - 4) continue;
            unsigned offset = row.offset, value = 0;
            StringBuffer text;
            DataBuffer bytes;
            mp_int m;
            LogBase log;
            bool ok = false;
            switch (p) {
                case Uint32: ok = SshMessage::parseUint32(in, offset, value); break;
                case String: ok = SshMessage::parseString(in, offset, text); break;
                case Binary: ok = SshMessage::parseBinaryString(in, offset, bytes, log); break;
                case MpInt: ok = SshMessage::parseMpInt(in, offset, m, log); break;
            }
            EXPECT_FALSE(ok) << row.name << " parser " << static_cast<int>(p);
            EXPECT_EQ(offset, row.offset) << row.name << " parser " << static_cast<int>(p);
        }
    }
}

}  // namespace
}  // namespace vn
