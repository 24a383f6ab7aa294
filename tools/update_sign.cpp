// update_sign: the key pair and the signatures of the game's update packages.
//
//   update_sign keygen <public key file>
//       Makes a fresh Ed25519 key pair, writes the public key (base64, one line) to the
//       file (the game reads it as "data/update_key.pub" of its program folder) and prints
//       the secret key (base64) on stdout. Keep the secret key away from the game's files.
//   update_sign sign <secret key file> <version> <package.zip>
//       Prints the signature line of the update list for that package: the base64
//       Ed25519ph signature of "Tallowfen update " + the version as "%.3f" + "\n" followed
//       by the package's bytes.
//
// The update list ("tallowfenupdate/1006_vendara.txt") is then: the version, the package's
// address, the signature line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/TextHelpers.h"
#include "platform/SafeWrite.h"
#include "platform/UpdateSignature.h"
#include "platform/WholeFile.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: update_sign keygen <public key file>\n"
                 "       update_sign sign <secret key file> <version> <package.zip>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "keygen" && argc == 3) {
        platform::SigningKeyPair pair;
        if (!platform::makeSigningKeyPair(pair)) {
            std::fprintf(stderr, "update_sign: no key pair could be made\n");
            return 1;
        }
        if (!platform::safeWriteFile(argv[2], pair.publicKey + "\n")) {
            std::fprintf(stderr, "update_sign: %s could not be written\n", argv[2]);
            return 1;
        }
        std::printf("%s\n", pair.secretKey.c_str());
        return 0;
    }
    if (command == "sign" && argc == 5) {
        std::vector<uint8_t> bytes;
        if (platform::readWholeFile(argv[2], 4096, bytes) != platform::WholeFileRead::Read) {
            std::fprintf(stderr, "update_sign: %s could not be read\n", argv[2]);
            return 1;
        }
        const std::string secretKey = trim(std::string(bytes.begin(), bytes.end()), " \t\r\n");
        char version[64];
        std::snprintf(version, sizeof version, "%.3f", static_cast<float>(std::atof(argv[3])));
        const std::string signature =
            platform::signFileWithPrefix(secretKey, std::string("Tallowfen update ") + version + "\n", argv[4]);
        if (signature.empty()) {
            std::fprintf(stderr, "update_sign: the secret key is not one, or %s could not be read\n", argv[4]);
            return 1;
        }
        std::printf("%s\n", signature.c_str());
        return 0;
    }
    return usage();
}
