#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/DataBuffer.h"
#include "host/LogBase.h"
#include "host/Pem.h"
#include "host/StringBuffer.h"

namespace vn {
namespace {

std::string pemOf(const char* label, const std::vector<unsigned char>& bytes) {
    DataBuffer der;
    der.append(bytes.data(), static_cast<unsigned>(bytes.size()));
    StringBuffer out;
    LogBase log;
    EXPECT_TRUE(_vnPublicKey::derToPem(label, der, out, log));
    return out.getString();
}

std::vector<unsigned char> pattern(unsigned n) {
    std::vector<unsigned char> v(n);
    for (unsigned i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 37 + 11);
    return v;
}

TEST(Pem, WriterKnownAnswerAndLineWidth) {
    EXPECT_EQ(pemOf("EC PRIVATE KEY", {0x30, 0x00}),
              "-----BEGIN EC PRIVATE KEY-----\r\nMAA=\r\n-----END EC PRIVATE KEY-----\r\n");

    // 48 bytes fill one 64-character line exactly; 49 spill a 4-character second line.
    struct Case {
        unsigned bytes;
        std::vector<std::size_t> lineLengths;
    } const cases[] = {{48, {64}}, {49, {64, 4}}, {96, {64, 64}}, {100, {64, 64, 8}}};
    for (const Case& c : cases) {
        const std::string pem = pemOf("PUBLIC KEY", pattern(c.bytes));
        std::vector<std::size_t> lengths;
        std::size_t pos = pem.find("\r\n") + 2;
        for (;;) {
            const std::size_t eol = pem.find("\r\n", pos);
            ASSERT_NE(eol, std::string::npos);
            if (pem.compare(pos, 5, "-----") == 0) break;
            lengths.push_back(eol - pos);
            pos = eol + 2;
        }
        EXPECT_EQ(lengths, c.lineLengths) << c.bytes;
        EXPECT_EQ(pem.find('\n'), pem.find("\r\n") + 1);  // no bare LF anywhere
        EXPECT_EQ(pem.substr(pos), "-----END PUBLIC KEY-----\r\n");
    }
}

TEST(Pem, WriterRefusals) {
    LogBase log;
    DataBuffer der;
    der.appendChar(0x05);
    StringBuffer out("previous text");
    for (const char* label : {"", "-X", "X-", "A--B", "A  B", " A", "A\tB", "A\x80"}) {
        EXPECT_FALSE(_vnPublicKey::derToPem(label, der, out, log)) << "'" << label << "'";
        EXPECT_EQ(out.getSize(), 0u);
    }
    EXPECT_FALSE(_vnPublicKey::derToPem(nullptr, der, out, log));
    DataBuffer empty;
    EXPECT_FALSE(_vnPublicKey::derToPem("X", empty, out, log));
    EXPECT_TRUE(log.hasError("No DER bytes to write as PEM."));
    EXPECT_TRUE(_vnPublicKey::derToPem("A-B C", der, out, log));
}

TEST(Pem, RoundTripEverySmallSize) {
    for (unsigned n = 1; n <= 200; ++n) {
        const std::vector<unsigned char> bytes = pattern(n);
        const std::string pem = pemOf("X509 CRL", bytes);
        StringBuffer label;
        DataBuffer der;
        LogBase log;
        ASSERT_TRUE(PemReader::readFirst(pem.c_str(), label, der, log)) << n;
        EXPECT_STREQ(label.getString(), "X509 CRL");
        EXPECT_TRUE(der.equals(bytes.data(), n)) << n;
        EXPECT_TRUE(der.isSecure());
    }
}

TEST(Pem, ReaderTolerance) {
    const char* const texts[] = {
        "-----BEGIN EC PRIVATE KEY-----\nMAMCAQE=\n-----END EC PRIVATE KEY-----\n",
        "-----BEGIN EC PRIVATE KEY-----\r\nMAMC\r\nAQE=\r\n-----END EC PRIVATE KEY-----",
        "Subject: a key\nBag Attributes\n-----BEGIN EC PRIVATE KEY-----\nMAMCAQE=\n-----END EC PRIVATE KEY-----\n",
        "-----BEGIN EC PRIVATE KEY-----  \t\r\n\r\nMAMC AQE=   \r\n\n-----END EC PRIVATE KEY-----\t \r\n\r\n",
        "  -----BEGIN EC PRIVATE KEY-----\n  MAMCAQE=\n  -----END EC PRIVATE KEY-----\n",
        // Only the first block counts; what follows it is not looked at.
        "-----BEGIN EC PRIVATE KEY-----\nMAMCAQE=\n-----END EC PRIVATE KEY-----\n-----BEGIN X-----\n!!\n",
    };
    for (const char* text : texts) {
        StringBuffer label;
        DataBuffer der;
        LogBase log;
        ASSERT_TRUE(PemReader::readFirst(text, label, der, log)) << text << log.render();
        EXPECT_STREQ(label.getString(), "EC PRIVATE KEY");
        EXPECT_TRUE(der.equals("\x30\x03\x02\x01\x01", 5)) << text;
    }
}

TEST(Pem, ReaderRefusals) {
    struct Case {
        const char* text;
        const char* error;
    } const cases[] = {
        {"", "No PEM BEGIN line found."},
        {"MAMCAQE=\n", "No PEM BEGIN line found."},
        {"-----BEGIN KEY\nMAMCAQE=\n-----END KEY-----\n", "Malformed PEM BEGIN line."},
        {"-----BEGIN -----\nMAMCAQE=\n-----END -----\n", "Malformed PEM BEGIN line."},
        {"-----BEGIN A--B-----\nMAMCAQE=\n-----END A--B-----\n", "Malformed PEM BEGIN line."},
        {"-----BEGIN PUBLIC KEY-----\nMAMCAQE=\n-----END PRIVATE KEY-----\n",
         "PEM END label does not match the BEGIN label."},
        {"-----BEGIN KEY-----\nMAMCAQE=\n-----END KEYS-----\n", "PEM END label does not match the BEGIN label."},
        {"-----BEGIN KEY-----\nMAMCAQE=\n-----END KEY\n", "Malformed PEM END line."},
        {"-----BEGIN KEY-----\nMAMCAQE=\n", "PEM block has no END line."},
        {"-----BEGIN KEY-----\nMAMCAQE=\n-----BEGIN KEY-----\nMAA=\n-----END KEY-----\n",
         "PEM block has no END line before the next boundary."},
        {"-----BEGIN KEY-----\nMAMC*QE=\n-----END KEY-----\n", "PEM body is not valid base64."},
        {"-----BEGIN KEY-----\nMA=MCAQE\n-----END KEY-----\n", "PEM body is not valid base64."},
        {"-----BEGIN KEY-----\nMAMCAQF=\n-----END KEY-----\n", "PEM body is not valid base64."},
        {"-----BEGIN KEY-----\n\n-----END KEY-----\n", "PEM body is empty."},
        {"-----BEGIN EC PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF\n\n"
         "MAMCAQE=\n-----END EC PRIVATE KEY-----\n",
         "Encrypted PEM is not supported."},
        {"-----BEGIN KEY-----\nComment: hello\nMAMCAQE=\n-----END KEY-----\n", "PEM headers are not supported."},
    };
    for (const Case& c : cases) {
        StringBuffer label("stale");
        DataBuffer der;
        der.appendChar(0x99);
        LogBase log;
        EXPECT_FALSE(PemReader::readFirst(c.text, label, der, log)) << c.text;
        EXPECT_TRUE(log.hasError(c.error)) << c.text << "\n" << log.render();
        EXPECT_EQ(label.getSize(), 0u);
        EXPECT_EQ(der.getSize(), 0u);
    }
    StringBuffer label;
    DataBuffer der;
    LogBase log;
    EXPECT_FALSE(PemReader::readFirst(nullptr, label, der, log));
}

}  // namespace
}  // namespace vn
