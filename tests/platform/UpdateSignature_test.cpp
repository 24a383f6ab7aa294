// Signed update packages: a signature holds only for the exact text and bytes it was made
// over and the key pair it was made with; and the private temporary files and folders the
// download uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/TempFiles.h"
#include "platform/UpdateSignature.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// One valid signature is made over the prefix and a 100,000-byte file, then each refused case
// changes exactly one input of that valid call.
TEST(UpdateSignature, HoldsOnlyForTheSignedTextBytesAndKey) {
    const std::string folder = testsupport::makeTempFolder("signature-");
    platform::SigningKeyPair keys, other;
    ASSERT_TRUE(platform::makeSigningKeyPair(keys));
    ASSERT_TRUE(platform::makeSigningKeyPair(other));
    // Two distinct pairs give the "another key" case a real second key.
    ASSERT_NE(keys.publicKey, other.publicKey);
    EXPECT_TRUE(platform::isSigningPublicKey(keys.publicKey));
    // The checker tells a public key from a secret key, so a secret key passed as the key is
    // refused.
    EXPECT_FALSE(platform::isSigningPublicKey(keys.secretKey));

    const std::string package = folder + "/package.zip";
    const std::string bytes(100000, 'p');
    testsupport::writeFile(package, bytes);
    const std::string prefix = "Tallowfen update 1.020\n";
    const std::string signature = platform::signFileWithPrefix(keys.secretKey, prefix, package);
    ASSERT_FALSE(signature.empty());
    EXPECT_TRUE(platform::verifyFileWithPrefix(keys.publicKey, signature, prefix, package));

    std::string flipped = bytes;
    // Changes a single byte well inside the file, so only a check over every byte can catch it.
    flipped[54321] = 'q';
    const std::string tampered = folder + "/tampered.zip";
    testsupport::writeFile(tampered, flipped);
    const std::string longer = folder + "/longer.zip";
    testsupport::writeFile(longer, bytes + "x");
    std::string otherSignature = signature;
    // Choosing A or B by the old first character makes sure the signature really differs in one
    // character.
    otherSignature[0] = otherSignature[0] == 'A' ? 'B' : 'A';

    struct Case {
        const char* name;
        std::string key, signature, prefix, path;
    };
    const Case refused[] = {
        {"one byte changed", keys.publicKey, signature, prefix, tampered},
        {"one byte more", keys.publicKey, signature, prefix, longer},
        {"another version", keys.publicKey, signature, "Tallowfen update 1.030\n", package},
        {"the prefix left out", keys.publicKey, signature, "", package},
        {"another key", other.publicKey, signature, prefix, package},
        {"another signature", keys.publicKey, otherSignature, prefix, package},
        {"a signature with a blank after it", keys.publicKey, signature + " ", prefix, package},
        {"a shortened signature", keys.publicKey, signature.substr(0, 40), prefix, package},
        {"no signature", keys.publicKey, "", prefix, package},
        {"the secret key as the key", keys.secretKey, signature, prefix, package},
        {"no file", keys.publicKey, signature, prefix, folder + "/missing.zip"},
        {"a folder", keys.publicKey, signature, prefix, folder},
    };
    // Every case must be refused, including a trailing blank, a truncated signature, a missing
    // file and a folder in place of a file.
    for (const Case& c : refused)
        EXPECT_FALSE(platform::verifyFileWithPrefix(c.key, c.signature, c.prefix, c.path)) << c.name;
    // Signing needs the secret key and a readable file.
    EXPECT_EQ(platform::signFileWithPrefix(keys.publicKey, prefix, package), "");
    // Signing a file that cannot be read gives an empty signature, as does signing with the public
    // key.
    EXPECT_EQ(platform::signFileWithPrefix(keys.secretKey, prefix, folder + "/missing.zip"), "");
    fs::remove_all(folder);
}

// Two files made with the same prefix and name get different paths: each sits in its own folder
// whose name starts with the prefix, while the file keeps the given name.
TEST(TempFiles, UniqueFilesAndPrivateFoldersAreMadeExclusively) {
    const std::string folder = testsupport::makeTempFolder("tempfiles-");
    platform::UniqueTempFile first, second;
    ASSERT_TRUE(first.create(folder, "Tal", "package.zip"));
    ASSERT_TRUE(second.create(folder, "Tal", "package.zip"));
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(fs::path(first.path()).filename().string(), "package.zip");
    EXPECT_EQ(fs::path(first.path()).parent_path().filename().string().rfind("Tal", 0), 0u);
    // The folder gets owner-only read, write and enter rights, and the file owner-only read and
    // write.
    EXPECT_EQ(fs::status(fs::path(first.path()).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(first.path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(first.write("abc", 3));
    EXPECT_TRUE(first.close());
    // A second close is refused, so a file is closed only once.
    EXPECT_FALSE(first.close());  // closed once
    EXPECT_EQ(testsupport::readFile(first.path()), "abc");
    // Creating in a folder that does not exist fails.
    EXPECT_FALSE(platform::UniqueTempFile().create(folder + "/absent", "Tal", "package.zip"));
    // An empty name, the dot names, a name with a slash and ".tallowfen-folder" are all refused as
    // file names.
    for (const char* name : {"", ".", "..", "a/b", ".tallowfen-folder"})
        EXPECT_FALSE(platform::UniqueTempFile().create(folder, "Tal", name)) << name;

    // A private folder: only its owner enters; a taken name is refused.
    const std::string mine = folder + "/Tallowfen123";
    // The private folder gets owner-only rights, and a name already taken, whether by this folder
    // or by a file, is refused.
    EXPECT_TRUE(platform::makePrivateFolder(mine));
    EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(platform::makePrivateFolder(mine));
    EXPECT_FALSE(platform::makePrivateFolder(first.path()));

    // Only a regular file becomes runnable, never what a link points at.
    EXPECT_TRUE(platform::makeOwnerExecutable(first.path()));
    EXPECT_NE(fs::status(first.path()).permissions() & fs::perms::owner_exec, fs::perms::none);
    second.close();
    fs::create_symlink(second.path(), folder + "/link");
    EXPECT_FALSE(platform::makeOwnerExecutable(folder + "/link"));
    EXPECT_EQ(fs::status(second.path()).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(platform::makeOwnerExecutable(mine));
    EXPECT_FALSE(platform::makeOwnerExecutable(folder + "/absent"));
    // Removes everything the test made under its temporary folder.
    fs::remove_all(folder);
}

} // namespace
