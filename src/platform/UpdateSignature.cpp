/*
 * Signs and checks files with libsodium's pre-hashed Ed25519, keeping keys and signatures as
 * base64 text. Every public call first makes sure sodium_init has run, then decodes each key or
 * signature to exactly its fixed size, so text of any other length is refused. Signing and
 * checking both feed the same streaming state: the caller's prefix first, then the file in 64 KiB
 * pieces. Decoded secret key bytes are wiped once they have been used.
 */
#include "platform/UpdateSignature.h"

#include <sodium.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// call_once runs sodium_init a single time even when threads race, and every later call reuses the
// result.
bool sodiumReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

// Exactly `size` bytes from base64 text with nothing left over.
bool decodeBase64(const std::string& text, std::size_t size, std::vector<unsigned char>& out) {
    // The spare byte lets text that decodes one byte too long finish decoding, so the length check
    // rejects it; text that decodes longer still fails inside sodium_base642bin.
    out.assign(size + 1, 0);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    // Decoding stops early at a character it cannot use, such as a blank, because no characters
    // are passed to skip; anything left unread makes the text invalid.
    if (end != text.data() + text.size() || length != size) return false;
    out.resize(size);
    return true;
}

std::string encodeBase64(const unsigned char* data, std::size_t size) {
    // The encoded length counts a terminating zero: 32 bytes give 44 characters plus one, and 64
    // bytes give 88 plus one.
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

// Feeds the prefix and the whole file into the pre-hash; false when the file cannot be read.
bool hashPrefixAndFile(crypto_sign_state& state, const std::string& prefix, const std::string& path) {
    crypto_sign_init(&state);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(prefix.data()), prefix.size());
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<unsigned char> piece(65536);
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), file);
        if (got > 0) crypto_sign_update(&state, piece.data(), got);
        // A short read means end of file or an error, and ferror tells the two apart; a file whose
        // size is a multiple of 65536 needs one extra read that returns 0.
        if (got < piece.size()) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    return ok;
}

} // namespace

bool makeSigningKeyPair(SigningKeyPair& pair) {
    if (!sodiumReady()) return false;
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (crypto_sign_keypair(publicKey, secretKey) != 0) return false;
    pair.publicKey = encodeBase64(publicKey, sizeof publicKey);
    pair.secretKey = encodeBase64(secretKey, sizeof secretKey);
    sodium_memzero(secretKey, sizeof secretKey);
    return true;
}

bool isSigningPublicKey(const std::string& publicKey) {
    std::vector<unsigned char> bytes;
    return sodiumReady() && decodeBase64(publicKey, crypto_sign_PUBLICKEYBYTES, bytes);
}

std::string signFileWithPrefix(const std::string& secretKey, const std::string& prefix, const std::string& path) {
    std::vector<unsigned char> key;
    if (!sodiumReady() || !decodeBase64(secretKey, crypto_sign_SECRETKEYBYTES, key)) return {};
    crypto_sign_state state;
    std::string result;
    if (hashPrefixAndFile(state, prefix, path)) {
        unsigned char signature[crypto_sign_BYTES];
        // The signature length output is not needed, because it is always crypto_sign_BYTES.
        if (crypto_sign_final_create(&state, signature, nullptr, key.data()) == 0)
            result = encodeBase64(signature, sizeof signature);
    }
    // The key is wiped whether signing succeeded or not.
    sodium_memzero(key.data(), key.size());
    return result;
}

bool verifyFileWithPrefix(const std::string& publicKey, const std::string& signature, const std::string& prefix,
                          const std::string& path) {
    std::vector<unsigned char> key, signatureBytes;
    if (!sodiumReady() || !decodeBase64(publicKey, crypto_sign_PUBLICKEYBYTES, key) ||
        !decodeBase64(signature, crypto_sign_BYTES, signatureBytes))
        return false;
    crypto_sign_state state;
    if (!hashPrefixAndFile(state, prefix, path)) return false;
    return crypto_sign_final_verify(&state, signatureBytes.data(), key.data()) == 0;
}

} // namespace platform
