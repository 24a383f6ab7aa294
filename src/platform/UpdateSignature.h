#pragma once
// Signed update packages: an Ed25519ph signature (libsodium's pre-hashed Ed25519) over a
// caller's text followed by the bytes of a file. Keys and signatures travel as base64 text
// (standard alphabet, padded, no blanks). Only this file's implementation includes sodium.h.
// Any thread.
#include <string>

namespace platform {

struct SigningKeyPair {
    std::string publicKey;  // base64 of 32 bytes
    std::string secretKey;  // base64 of 64 bytes
};

// A fresh pair from the system's random source; false when libsodium cannot start.
bool makeSigningKeyPair(SigningKeyPair& pair);
// The text is a public key: base64 of exactly 32 bytes.
bool isSigningPublicKey(const std::string& publicKey);
// The signature (base64) of `prefix` followed by the file's bytes; "" when the key is not a
// secret key or the file cannot be read.
std::string signFileWithPrefix(const std::string& secretKey, const std::string& prefix, const std::string& path);
// True only when `signature` is a valid signature by `publicKey` of `prefix` followed by the
// file's bytes. A key or signature that does not decode, or a file that cannot be read
// to its end, is false.
bool verifyFileWithPrefix(const std::string& publicKey, const std::string& signature, const std::string& prefix,
                          const std::string& path);

} // namespace platform
