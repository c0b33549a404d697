// The README's example, built by another project against ecckey: load a PEM key, sign a
// SHA-256 digest, verify the signature.

#include <cstdio>

#include "ecc/EccKey.h"
#include "host/Hash.h"
#include "host/Pem.h"

// A throw-away example key: never use a key that has been published.
static const char kKeyPem[] =
    "-----BEGIN EC PRIVATE KEY-----\n"
    "MHcCAQEEINMNf5Mlfo7G09MJDLq+H/9COFEQSHtI+DxIEhXu5/pBoAoGCCqGSM49\n"
    "AwEHoUQDQgAElGcqtc1CACOWhgCe3SUOE7YfORrbp6L1UFgyM94R4dtSFgv0mNQA\n"
    "paPSPNyUb/S8qGjJidQrPeawEdDdDS5NPQ==\n"
    "-----END EC PRIVATE KEY-----\n";

int main() {
    vn::LogBase log;
    vn::StringBuffer label;
    vn::DataBuffer der;
    vn::EccKey key;
    if (!vn::PemReader::readFirst(kKeyPem, label, der, log) || !key.loadEccDer(der, log)) {
        std::fputs(log.render().c_str(), stderr);
        return 1;
    }

    const char message[] = "hello";
    vn::DataBuffer digest, sig;
    vn::_vnHash::doHash(message, sizeof message - 1, vn::_vnHash::SHA256, digest);
    vn::_vnSystemPrng prng;
    bool valid = false;
    if (!key.eccSignHash(digest.getData2(), digest.getSize(), prng, true, sig, log) ||
        !key.eccVerifyHash(sig.getData2(), sig.getSize(), false, digest.getData2(), digest.getSize(), valid, log, 0)) {
        std::fputs(log.render().c_str(), stderr);
        return 1;
    }
    std::printf("%s key, %u-byte DER signature, %s\n", key.m_curve.name.getString(), sig.getSize(),
                valid ? "verified" : "NOT VALID");
    return valid ? 0 : 1;
}
