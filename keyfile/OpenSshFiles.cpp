// OpenSSH's own files: the one-line public key and the "openssh-key-v1" private key file, whose
// layout OpenSSH documents in PROTOCOL.key.

#include "keyfile/OpenSshFiles.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <vector>

#include "host/BigNum.h"
#include "host/SshMessage.h"
#include "keyfile/BcryptPbkdf.h"
#include "keyfile/KeyReader.h"
#include "keyfile/KeyWriter.h"

namespace vn {
namespace keyfile {

std::string curveNameForSshId(const std::string& sshId) { return sshId == "nistk256" ? "secp256k1" : sshId; }

namespace {

const char kWrongPassphrase[] = "wrong passphrase or corrupt file";
const char kOtherType[] = " key; ecckey reads ECDSA keys on prime curves only";

enum class Mode { None, Ctr, Cbc, Gcm, ChaChaPoly };

struct SshCipher {
    const char* name;
    Mode mode;
    unsigned keyLen, ivLen, blockSize, tagLen;
    const EVP_CIPHER* (*evp)();
};

const EVP_CIPHER* noCipher() { return nullptr; }

const SshCipher kCiphers[] = {
    {"none", Mode::None, 0, 0, 8, 0, noCipher},
    {"aes128-ctr", Mode::Ctr, 16, 16, 16, 0, EVP_aes_128_ctr},
    {"aes192-ctr", Mode::Ctr, 24, 16, 16, 0, EVP_aes_192_ctr},
    {"aes256-ctr", Mode::Ctr, 32, 16, 16, 0, EVP_aes_256_ctr},
    {"aes128-cbc", Mode::Cbc, 16, 16, 16, 0, EVP_aes_128_cbc},
    {"aes192-cbc", Mode::Cbc, 24, 16, 16, 0, EVP_aes_192_cbc},
    {"aes256-cbc", Mode::Cbc, 32, 16, 16, 0, EVP_aes_256_cbc},
    {"aes128-gcm@openssh.com", Mode::Gcm, 16, 12, 16, 16, EVP_aes_128_gcm},
    {"aes256-gcm@openssh.com", Mode::Gcm, 32, 12, 16, 16, EVP_aes_256_gcm},
    // Two 256-bit ChaCha20 keys; only the first (the payload key) serves in a key file, whose
    // section has no separately encrypted length.
    {"chacha20-poly1305@openssh.com", Mode::ChaChaPoly, 64, 0, 8, 16, EVP_chacha20},
};

const SshCipher* findCipher(const char* name) {
    for (const SshCipher& c : kCiphers) {
        if (std::strcmp(name, c.name) == 0) return &c;
    }
    return nullptr;
}

// Frees the context on every path.
struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// One pass of a stream or block cipher (no padding) over n bytes; iv may be null when the
// cipher has none.
bool evpRun(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv, bool encrypt,
            const unsigned char* in, unsigned n, unsigned char* out) {
    CipherCtx c;
    int outLen = 0, finalLen = 0;
    return c.ctx != nullptr && EVP_CipherInit_ex(c.ctx, cipher, nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
           EVP_CIPHER_CTX_set_padding(c.ctx, 0) == 1 &&
           EVP_CipherUpdate(c.ctx, out, &outLen, in, static_cast<int>(n)) == 1 &&
           EVP_CipherFinal_ex(c.ctx, out + outLen, &finalLen) == 1 && static_cast<unsigned>(outLen + finalLen) == n;
}

enum class Outcome { Ok, BadTag, Failed };

Outcome gcmRun(const SshCipher& sc, const unsigned char* key, const unsigned char* iv, bool encrypt,
               const unsigned char* in, unsigned n, unsigned char* out, unsigned char* tag) {
    CipherCtx c;
    int outLen = 0, finalLen = 0;
    const int enc = encrypt ? 1 : 0;
    if (c.ctx == nullptr || EVP_CipherInit_ex(c.ctx, sc.evp(), nullptr, nullptr, nullptr, enc) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(sc.ivLen), nullptr) != 1 ||
        EVP_CipherInit_ex(c.ctx, nullptr, nullptr, key, iv, enc) != 1 ||
        EVP_CipherUpdate(c.ctx, out, &outLen, in, static_cast<int>(n)) != 1 ||
        (!encrypt && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(sc.tagLen), tag) != 1)) {
        return Outcome::Failed;
    }
    if (EVP_CipherFinal_ex(c.ctx, out + outLen, &finalLen) != 1) return encrypt ? Outcome::Failed : Outcome::BadTag;
    if (encrypt && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(sc.tagLen), tag) != 1) {
        return Outcome::Failed;
    }
    return Outcome::Ok;
}

bool poly1305(const unsigned char* key, const unsigned char* data, unsigned n, unsigned char* tag) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "POLY1305", nullptr);
    EVP_MAC_CTX* ctx = mac == nullptr ? nullptr : EVP_MAC_CTX_new(mac);
    size_t tagLen = 0;
    const bool ok = ctx != nullptr && EVP_MAC_init(ctx, key, 32, nullptr) == 1 && EVP_MAC_update(ctx, data, n) == 1 &&
                    EVP_MAC_final(ctx, tag, &tagLen, 16) == 1 && tagLen == 16;
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    return ok;
}

// OpenSSH's ChaCha20-Poly1305 with sequence number 0: the Poly1305 key is the first keystream
// block of the payload key, the payload is encrypted from block 1 on, and the tag covers the
// ciphertext. libcrypto's 16-byte IV is a 32-bit little-endian block counter followed by the
// nonce; with a zero nonce and short sections it equals the original 64-bit-counter layout.
Outcome chachaPolyRun(const unsigned char* key, bool encrypt, const unsigned char* in, unsigned n, unsigned char* out,
                      unsigned char* tag) {
    unsigned char iv[16] = {0};
    unsigned char zeros[32] = {0}, polyKey[32], expected[16];
    if (!evpRun(EVP_chacha20(), key, iv, true, zeros, sizeof zeros, polyKey)) return Outcome::Failed;
    Outcome result = Outcome::Ok;
    if (!encrypt) {
        if (!poly1305(polyKey, in, n, expected)) {
            result = Outcome::Failed;
        } else if (CRYPTO_memcmp(expected, tag, sizeof expected) != 0) {
            result = Outcome::BadTag;
        }
    }
    iv[0] = 1;
    if (result == Outcome::Ok && !evpRun(EVP_chacha20(), key, iv, encrypt, in, n, out)) result = Outcome::Failed;
    if (result == Outcome::Ok && encrypt && !poly1305(polyKey, out, n, tag)) result = Outcome::Failed;
    OPENSSL_cleanse(polyKey, sizeof polyKey);
    return result;
}

// Runs the file's cipher over the private section, keyIv being the bcrypt-pbkdf output (key
// then IV). The tag is read when decrypting and written when encrypting.
Outcome runCipher(const SshCipher& sc, const unsigned char* keyIv, bool encrypt, const unsigned char* in, unsigned n,
                  unsigned char* out, unsigned char* tag) {
    switch (sc.mode) {
        case Mode::None: std::memmove(out, in, n); return Outcome::Ok;
        case Mode::Ctr:
        case Mode::Cbc:
            return evpRun(sc.evp(), keyIv, keyIv + sc.keyLen, encrypt, in, n, out) ? Outcome::Ok : Outcome::Failed;
        case Mode::Gcm: return gcmRun(sc, keyIv, keyIv + sc.keyLen, encrypt, in, n, out, tag);
        case Mode::ChaChaPoly: return chachaPolyRun(keyIv, encrypt, in, n, out, tag);
    }
    return Outcome::Failed;
}

bool appendSshString(DataBuffer& out, const void* bytes, unsigned n) {
    return out.appendUint32_be(n) && out.append(bytes, n);
}

bool appendSshString(DataBuffer& out, const char* text) {
    return appendSshString(out, text, static_cast<unsigned>(std::strlen(text)));
}

// Splits an RFC 5656 public key blob into its curve identifier and X9.63 point, checking that
// the key type names the same curve.
bool splitPublicBlob(const DataBuffer& blob, std::string& curveId, DataBuffer& x963, LogBase& log) {
    unsigned offset = 0;
    StringBuffer keyType, id;
    if (!SshMessage::parseString(blob, offset, keyType)) {
        log.LogError("The SSH public key blob is truncated.");
        return false;
    }
    if (!keyType.beginsWith("ecdsa-sha2-")) {
        std::string line = "this is an " + std::string(keyType.getString()) + kOtherType;
        log.LogError(line.c_str());
        return false;
    }
    if (!SshMessage::parseString(blob, offset, id) || !SshMessage::parseBinaryString(blob, offset, x963, log)) {
        log.LogError("The SSH public key blob is truncated.");
        return false;
    }
    if (std::strcmp(keyType.getString() + 11, id.getString()) != 0) {
        log.LogError("The SSH public key blob names two different curves.");
        log.LogDataSb("keyType", keyType);
        return false;
    }
    curveId = id.getString();
    return true;
}

struct Header {
    StringBuffer cipherName, kdfName;
    DataBuffer salt;
    unsigned rounds = 0;
    DataBuffer publicBlob, section, tag;
};

// Reads everything up to the (still encrypted) private section and its tag.
bool readHeader(const DataBuffer& file, Header& h, std::string& found, LogBase& log) {
    static const char kMagic[] = "openssh-key-v1";  // with its NUL, as in the file
    if (file.getSize() < sizeof kMagic || std::memcmp(file.getData2(), kMagic, sizeof kMagic) != 0) {
        log.LogError("Not an openssh-key-v1 file.");
        return false;
    }
    unsigned offset = sizeof kMagic;
    DataBuffer kdfOptions;
    unsigned keyCount = 0;
    // The kdf options are binary (a salt), so they are read as bytes, never as text.
    if (!SshMessage::parseString(file, offset, h.cipherName) || !SshMessage::parseString(file, offset, h.kdfName) ||
        !SshMessage::parseBinaryString(file, offset, kdfOptions, log) ||
        !SshMessage::parseUint32(file, offset, keyCount)) {
        log.LogError("The openssh-key-v1 header is truncated.");
        return false;
    }
    const SshCipher* sc = findCipher(h.cipherName.getString());
    if (sc == nullptr) {
        std::string line = std::string("The OpenSSH key file is encrypted with ") + h.cipherName.getString() +
                           ", a cipher ecckey does not read.";
        log.LogError(line.c_str());
        return false;
    }
    if (sc->mode == Mode::None) {
        if (!h.kdfName.equals("none") || kdfOptions.getSize() != 0) {
            log.LogError("The OpenSSH key file names a key derivation but no cipher.");
            return false;
        }
        found = "OpenSSH private key, unencrypted";
    } else {
        unsigned at = 0;
        if (!h.kdfName.equals("bcrypt") || !SshMessage::parseBinaryString(kdfOptions, at, h.salt, log) ||
            !SshMessage::parseUint32(kdfOptions, at, h.rounds) || at != kdfOptions.getSize()) {
            log.LogError("The OpenSSH key file's key derivation is not bcrypt with a salt and a round count.");
            return false;
        }
        found = std::string("OpenSSH private key, ") + sc->name + ", bcrypt " + std::to_string(h.rounds) + " rounds";
    }
    if (keyCount != 1) {
        log.LogError("The OpenSSH key file holds more than one key; ecckey reads files of one key.");
        return false;
    }
    if (!SshMessage::parseBinaryString(file, offset, h.publicBlob, log) ||
        !SshMessage::parseBinaryString(file, offset, h.section, log) || file.getSize() - offset != sc->tagLen) {
        log.LogError("The openssh-key-v1 key sections are truncated or followed by stray bytes.");
        return false;
    }
    return h.tag.append(file.getData2() + offset, sc->tagLen);
}

// Decrypts the private section in place. An empty passphrase is a passphrase: ssh-keygen
// never encrypts under one, but a file may still have been made so elsewhere.
bool decryptSection(Header& h, const DataBuffer* passphrase, const KdfLimits& limits, LogBase& log) {
    const SshCipher& sc = *findCipher(h.cipherName.getString());
    if (h.section.getSize() == 0 || h.section.getSize() % sc.blockSize != 0) {
        log.LogError("The OpenSSH private section is not a whole number of cipher blocks.");
        return false;
    }
    if (sc.mode == Mode::None) return true;
    if (passphrase == nullptr) {
        log.LogError("the key file is encrypted: a passphrase is needed");
        return false;
    }
    if (h.rounds == 0) {
        log.LogError("The OpenSSH key file's bcrypt round count is out of range.");
        return false;
    }
    if (h.rounds > limits.bcryptRounds) {
        log.LogError(kTooMuchWork);
        return false;
    }
    DataBuffer keyIv, plain;
    keyIv.setSecure(true);
    plain.setSecure(true);
    std::vector<unsigned char> zeros(sc.keyLen + sc.ivLen, 0);
    if (!plain.append(h.section) || !keyIv.append(zeros.data(), static_cast<unsigned>(zeros.size())) ||
        !bcryptPbkdf(passphrase->getData2(), passphrase->getSize(), h.salt.getData2(), h.salt.getSize(), h.rounds,
                     keyIv.getData2(), keyIv.getSize())) {
        log.LogError("The OpenSSH key file's bcrypt parameters are out of range.");
        return false;
    }
    const Outcome o = runCipher(sc, keyIv.getData2(), false, h.section.getData2(), h.section.getSize(),
                                plain.getData2(), h.tag.getData2());
    if (o == Outcome::BadTag) log.LogError(kWrongPassphrase);
    if (o == Outcome::Failed) log.LogError("The OpenSSH private section could not be decrypted (libcrypto failed).");
    if (o != Outcome::Ok) return false;
    h.section.secureClear();
    h.section.setSecure(true);
    return h.section.append(plain);
}

// Checks the decrypted section (check words, key type, point, padding) and loads the key.
bool loadSection(const Header& h, bool encrypted, const std::string& curveId, const DataBuffer& x963, EccKey& key,
                 LogBase& log) {
    const DataBuffer& s = h.section;
    unsigned at = 0, check1 = 0, check2 = 0;
    if (!SshMessage::parseUint32(s, at, check1) || !SshMessage::parseUint32(s, at, check2) || check1 != check2) {
        log.LogError(encrypted ? kWrongPassphrase : "The private section's check words do not match.");
        return false;
    }
    const unsigned keyStart = at;
    StringBuffer keyType, id;
    DataBuffer point, scalar, comment;
    scalar.setSecure(true);
    if (!SshMessage::parseString(s, at, keyType) || !SshMessage::parseString(s, at, id) ||
        !SshMessage::parseBinaryString(s, at, point, log) || !SshMessage::parseBinaryString(s, at, scalar, log)) {
        log.LogError("The OpenSSH private section is truncated.");
        return false;
    }
    const unsigned keyEnd = at;
    if (!SshMessage::parseBinaryString(s, at, comment, log)) {
        log.LogError("The OpenSSH private section is truncated.");
        return false;
    }
    // Padding 1, 2, 3, ... up to the block size: anything else is damage (or a wrong key in a
    // mode whose check words happened to agree).
    for (unsigned i = at, n = 1; i < s.getSize(); ++i, ++n) {
        if (s.byteAt(i) != n || n > 16) {
            log.LogError(encrypted ? kWrongPassphrase : "The OpenSSH private section's padding is damaged.");
            return false;
        }
    }
    if (!keyType.equals(("ecdsa-sha2-" + curveId).c_str()) || !id.equals(curveId.c_str()) || !point.equals(x963)) {
        log.LogError("The OpenSSH private section holds another key than the file's public key.");
        return false;
    }
    DataBuffer privBlob, pub;
    privBlob.setSecure(true);
    if (!privBlob.append(s.getData2() + keyStart, keyEnd - keyStart) || !pub.append(x963)) return false;
    return key.loadPrivateFromPuttySsh(curveNameForSshId(curveId).c_str(), pub, privBlob, log) &&
           scalarMatchesPoint(key, log);
}

}  // namespace

bool loadOpenSshPublicLine(const std::string& line, EccKey& key, LogBase& log) {
    LogContextExitor ctx(log, "loadOpenSshPublicLine");
    key.clearEccKey();
    size_t space = line.find(' ');
    if (space == std::string::npos) {
        log.LogError("An OpenSSH public key line needs a key type and a base64 blob.");
        return false;
    }
    size_t end = line.find_first_of(" \t\r\n", space + 1);
    std::string b64 = line.substr(space + 1, end == std::string::npos ? std::string::npos : end - space - 1);
    DataBuffer blob;
    if (!blob.appendEncoded(b64.c_str(), "base64")) {
        log.LogError("The OpenSSH public key is not valid base64.");
        return false;
    }
    std::string curveId;
    DataBuffer x963;
    if (!splitPublicBlob(blob, curveId, x963, log)) return false;
    if (line.compare(0, space, "ecdsa-sha2-" + curveId) != 0) {
        log.LogError("The key type before the blob differs from the one inside it.");
        return false;
    }
    return key.loadEcPubKeyByCurveAndPoint(curveNameForSshId(curveId).c_str(), x963, log) && pointOnCurve(key, log);
}

bool loadOpenSshPrivateFile(const DataBuffer& body, const DataBuffer* passphrase, EccKey& key, std::string& found,
                            LogBase& log, const KdfLimits& limits) {
    LogContextExitor ctx(log, "loadOpenSshPrivateFile");
    key.clearEccKey();
    found.clear();
    Header h;
    h.section.setSecure(true);
    std::string curveId;
    DataBuffer x963;
    const bool ok = readHeader(body, h, found, log) && splitPublicBlob(h.publicBlob, curveId, x963, log) &&
                    decryptSection(h, passphrase, limits, log) &&
                    loadSection(h, !h.cipherName.equals("none"), curveId, x963, key, log);
    if (!ok) key.clearEccKey();
    return ok;
}

bool writeOpenSshPrivateFile(EccKey& key, const DataBuffer* passphrase, const std::string& comment, _vnPrng& prng,
                             StringBuffer& pem, LogBase& log, unsigned rounds) {
    LogContextExitor ctx(log, "writeOpenSshPrivateFile");
    pem.secureClear();
    if (key.m_keyType != 1) {
        log.LogError("An OpenSSH private key file needs a private key.");
        return false;
    }
    const char* curveId = sshIdentifierOf(key);
    if (curveId == nullptr) {
        std::string line = std::string("SSH has no name for the curve ") + key.m_curve.name.getString() +
                           "; OpenSSH key files hold nistp256, nistp384, nistp521 and secp256k1 (nistk256) keys.";
        log.LogError(line.c_str());
        return false;
    }
    const bool encrypt = passphrase != nullptr && passphrase->getSize() != 0;
    const SshCipher& sc = *findCipher(encrypt ? "aes256-ctr" : "none");  // as ssh-keygen chooses
    DataBuffer publicBlob, point, scalar, section, salt, check, keyIv, file;
    scalar.setSecure(true);
    file.setSecure(true);  // an unencrypted file's body is the private key itself
    section.setSecure(true);
    keyIv.setSecure(true);
    const std::string keyType = std::string("ecdsa-sha2-") + curveId;
    bool ok = key.puttyPublicKeyBlob(publicBlob, log) && key.exportEccPoint(point, log) &&
              BigNum::mpint_to_ssh_db(key.m_k, scalar) == MP_OKAY && prng.genRandomBytes(4, check, log) &&
              (!encrypt || prng.genRandomBytes(16, salt, log));
    ok = ok && section.append(check) && section.append(check) && appendSshString(section, keyType.c_str()) &&
         appendSshString(section, curveId) && SshMessage::pack_db(point, section) &&
         SshMessage::pack_db(scalar, section) &&
         appendSshString(section, comment.data(), static_cast<unsigned>(comment.size()));
    for (unsigned char n = 1; ok && section.getSize() % sc.blockSize != 0; ++n) ok = section.appendChar(n);
    unsigned char tag[16] = {0};
    if (ok && encrypt) {
        std::vector<unsigned char> zeros(sc.keyLen + sc.ivLen, 0);
        ok = keyIv.append(zeros.data(), static_cast<unsigned>(zeros.size())) &&
             bcryptPbkdf(passphrase->getData2(), passphrase->getSize(), salt.getData2(), salt.getSize(), rounds,
                         keyIv.getData2(), keyIv.getSize()) &&
             runCipher(sc, keyIv.getData2(), true, section.getData2(), section.getSize(), section.getData2(), tag) ==
                 Outcome::Ok;
    }
    DataBuffer kdfOptions;
    ok = ok && (!encrypt || (SshMessage::pack_db(salt, kdfOptions) && kdfOptions.appendUint32_be(rounds)));
    ok = ok && file.append("openssh-key-v1", 15) && appendSshString(file, sc.name) &&
         appendSshString(file, encrypt ? "bcrypt" : "none") && SshMessage::pack_db(kdfOptions, file) &&
         file.appendUint32_be(1) && SshMessage::pack_db(publicBlob, file) && SshMessage::pack_db(section, file);
    StringBuffer b64;
    ok = ok && file.encodeDB("base64", b64) && pem.append("-----BEGIN OPENSSH PRIVATE KEY-----\n");
    for (unsigned i = 0; ok && i < b64.getSize(); i += 70) {
        ok = pem.appendN(b64.getString() + i, b64.getSize() - i < 70 ? b64.getSize() - i : 70) && pem.appendChar('\n');
    }
    ok = ok && pem.append("-----END OPENSSH PRIVATE KEY-----\n");
    b64.secureClear();
    if (!ok) {
        pem.secureClear();
        log.LogError("The OpenSSH private key file could not be written (out of memory, or no random bytes).");
    }
    return ok;
}

}  // namespace keyfile
}  // namespace vn
