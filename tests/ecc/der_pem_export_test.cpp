#include <gtest/gtest.h>

#include <openssl/ec.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "ecc/EccKey.h"
#include "ecc/curves/NamedCurves.h"
#include "host/Asn1.h"
#include "host/BigNum.h"
#include "host/Pem.h"
#include "host/ScopedOwners.h"
#include "support/openssl_oracle.h"

namespace vn {
namespace {

void makeKey(EccKey& key, const char* curve, const char* kHex = "01020304") {
    LogBase log;
    ASSERT_TRUE(key.generateNewKey2(StringBuffer(curve), kHex, "hex", log)) << log.render();
}

std::string bytes(const DataBuffer& db) {
    return std::string(reinterpret_cast<const char*>(db.getData2()), db.getSize());
}

int topLevelParts(const DataBuffer& der) {
    LogNull log;
    unsigned consumed = 0;
    _vnAsn1* root = _vnAsn1::DecodeToAsn(der.getData2(), der.getSize(), consumed, log);
    if (root == nullptr) return -1;
    RefCountedObjectOwner owner(root);
    return root->numAsnParts();
}

class ExportedForms : public ::testing::TestWithParam<int> {};

// Every form written here reads back here as the same key.
TEST_P(ExportedForms, EveryFormRoundTrips) {
    const char* curve = namedCurveAt(GetParam()).name;
    EccKey key;
    _vnSystemPrng prng;
    LogBase log;
    ASSERT_TRUE(key.generateNewKey(StringBuffer(curve), prng, log));
    log.m_options.setString("EMIT_ECC_PKCS1_PUBKEY");

    DataBuffer forms[5];
    ASSERT_TRUE(key.toPublicKeyDer_shortFmt(forms[0], log));
    ASSERT_TRUE(key.toPublicKeyDer_longFmt(forms[1], log));
    ASSERT_TRUE(key.toEccPkcs1PrivateKeyDer(forms[2], log));
    ASSERT_TRUE(key.toEccPkcs8PrivateKeyDer(forms[3], log));
    StringBuffer pem;
    ASSERT_TRUE(key.toEccPrivateKeyPem(false, pem, log));
    StringBuffer label;
    ASSERT_TRUE(PemReader::readFirst(pem.getString(), label, forms[4], log));
    EXPECT_STREQ(label.getString(), "EC PRIVATE KEY");
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(forms[i].isSecure());
        EccKey back;
        LogBase loadLog;
        ASSERT_TRUE(back.loadEccDer(forms[i], loadLog)) << curve << " form " << i << "\n" << loadLog.render();
        EXPECT_EQ(back.m_keyType, i >= 2 ? 1 : 0) << curve << " form " << i;
        EXPECT_STREQ(back.m_curve.name.getString(), curve);
        EXPECT_EQ(BigNum::mp_cmp(back.m_pubPoint.x, key.m_pubPoint.x), 0) << curve << " form " << i;
        EXPECT_EQ(BigNum::mp_cmp(back.m_pubPoint.y, key.m_pubPoint.y), 0) << curve << " form " << i;
        if (i >= 2) {
            EXPECT_EQ(BigNum::mp_cmp(back.m_k, key.m_k), 0) << curve << " form " << i;
        }
    }
}

std::string curveName(const ::testing::TestParamInfo<int>& param) { return namedCurveAt(param.param).name; }

INSTANTIATE_TEST_SUITE_P(Curves, ExportedForms, ::testing::Range(0, kNamedCurveCount), curveName);

TEST(DerExport, LongFormTemplatesAndTheirPeers) {
    struct Case {
        const char* curve;
        unsigned longSize;  // 0: no template, same as the short form
        bool sameAsOpenssl;  // OpenSSL writes secp521r1's b and secp256k1's a and b field-wide
    } cases[] = {{"secp256r1", 335, true}, {"secp384r1", 464, true}, {"secp521r1", 608, false},
                 {"secp256k1", 248, false}, {"brainpoolP256r1", 0, false}, {"secp224r1", 0, false},
                 {"secp160r1", 0, false}};
    for (const Case& c : cases) {
        EccKey key;
        makeKey(key, c.curve);
        LogBase log;
        DataBuffer shortForm, longForm;
        ASSERT_TRUE(key.toPublicKeyDer_shortFmt(shortForm, log));
        ASSERT_TRUE(key.toPublicKeyDer_longFmt(longForm, log));
        if (c.longSize == 0) {
            EXPECT_TRUE(longForm.equals(shortForm)) << c.curve;
            continue;
        }
        EXPECT_EQ(longForm.getSize(), c.longSize) << c.curve;
        if (!c.sameAsOpenssl) continue;
        // OpenSSL writes the same explicit parameters for the same key.
        auto ec = testing_support::toOpenSslKey(key);
        EC_KEY_set_asn1_flag(ec.get(), OPENSSL_EC_EXPLICIT_CURVE);
        unsigned char* theirs = nullptr;
        int n = i2d_EC_PUBKEY(ec.get(), &theirs);
        ASSERT_GT(n, 0);
        EXPECT_EQ(bytes(longForm), std::string(reinterpret_cast<char*>(theirs), static_cast<std::size_t>(n)))
            << c.curve;
        OPENSSL_free(theirs);
    }
    EccKey p256;
    makeKey(p256, "secp256r1");
    LogBase log;
    DataBuffer spki;
    ASSERT_TRUE(p256.toPublicKeyDer_shortFmt(spki, log));
    EXPECT_EQ(spki.getSize(), 91u);
}

TEST(DerExport, PrivateScalarPaddingAndThePublicKeyOption) {
    struct Case {
        const char* curve;
        unsigned kBytes;
    } cases[] = {{"secp160r1", 21}, {"secp256r1", 32}, {"secp521r1", 66}};
    for (const Case& c : cases) {
        EccKey key;
        makeKey(key, c.curve, "05");
        LogBase log;
        DataBuffer reduced;
        ASSERT_TRUE(key.toEccPkcs1PrivateKeyDer_forPkcs11(reduced, log));
        // SEQUENCE { INTEGER 1, OCTET STRING k }: the OCTET STRING's length byte.
        const unsigned char* d = reduced.getData2();
        ASSERT_EQ(d[2], 0x02);
        ASSERT_EQ(d[5], 0x04);
        EXPECT_EQ(d[6], c.kBytes) << c.curve;
        EXPECT_EQ(d[6 + c.kBytes], 0x05) << c.curve;
        EXPECT_EQ(topLevelParts(reduced), 2);

        DataBuffer sec1;
        ASSERT_TRUE(key.toEccPkcs1PrivateKeyDer(sec1, log));
        EXPECT_EQ(topLevelParts(sec1), 3) << c.curve;
        log.m_options.setString("X,EMIT_ECC_PKCS1_PUBKEY");
        ASSERT_TRUE(key.toEccPkcs1PrivateKeyDer(sec1, log));
        EXPECT_EQ(topLevelParts(sec1), 4) << c.curve;
    }
}

TEST(DerExport, PublicOnlyKeysRefusePrivateForms) {
    EccKey key;
    makeKey(key, "secp384r1");
    key.m_keyType = 0;
    BigNum::mp_zero(key.m_k);
    DataBuffer out;
    StringBuffer pem;
    LogBase log;
    EXPECT_FALSE(key.toEccPkcs1PrivateKeyDer(out, log));
    EXPECT_FALSE(key.toEccPkcs1PrivateKeyDer_forPkcs11(out, log));
    EXPECT_FALSE(key.toEccPkcs8PrivateKeyDer(out, log));
    EXPECT_EQ(out.getSize(), 0u);
    EXPECT_FALSE(key.toEccPrivateKeyPem(true, pem, log));
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"k is empty", "k is empty", "Not a private key.", "k is empty"}));
    EXPECT_TRUE(key.toPublicKeyDer_shortFmt(out, log));
    EXPECT_TRUE(key.toEccPublicKeyPem(true, pem, log));
}

TEST(PemExport, LabelsLinesAndFlags) {
    EccKey key;
    makeKey(key, "brainpoolP512r1");
    LogBase log;
    StringBuffer sec1, p8, named, longForm;
    ASSERT_TRUE(key.toEccPrivateKeyPem(true, sec1, log));
    ASSERT_TRUE(key.toEccPrivateKeyPem(false, p8, log));
    ASSERT_TRUE(key.toEccPublicKeyPem(true, named, log));
    ASSERT_TRUE(key.toEccPublicKeyPem(false, longForm, log));
    EXPECT_EQ(std::string(sec1.getString()).rfind("-----BEGIN EC PRIVATE KEY-----", 0), 0u);
    EXPECT_EQ(std::string(p8.getString()).rfind("-----BEGIN EC PRIVATE KEY-----", 0), 0u);
    EXPECT_FALSE(sec1.equals(p8));
    EXPECT_TRUE(named.equals(longForm));  // no template for Brainpool curves
    EXPECT_EQ(std::string(named.getString()).rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
    // Body lines are 64 characters, the last one at most that.
    std::string text = p8.getString();
    std::size_t start = text.find('\n') + 1;
    std::size_t end = text.find('\n', start);
    EXPECT_EQ(end - start, 65u);  // 64 characters and the CR
}

}  // namespace
}  // namespace vn
