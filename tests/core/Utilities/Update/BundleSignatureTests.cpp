/*
 * Checks that bundle_signature::sign and verify bind a bundle's contents to a key pair. A removed,
 * renamed or added file, an added link, or any change under CodeSignature must fail verification,
 * while an added empty folder still passes. Keys of the wrong length, non-hex keys and keys of
 * another pair must verify nothing, and a public key must not pass as a secret key.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Utilities/Update/BundleSignature.h"
#include "UpdateTestSupport.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

namespace fs = std::filesystem;

TEST(BundleSignature, AnyChangeAfterSigningFailsVerification) {
    const auto keys = bundle_signature::generateKeyPair();
    // The public key must be derivable from the secret key alone.
    ASSERT_EQ(bundle_signature::publicKeyForSecretKey(keys.secretKeyHex), keys.publicKeyHex);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool valid;
    };
    // Empty folders are outside what is signed, but links and every file under CodeSignature,
    // including extra ones, are covered.
    const Case cases[] = {
        {"untouched", [](const fs::path&) {}, true},
        {"empty folder added", [](const fs::path& bundle) { fs::create_directories(bundle / "share/empty"); }, true},
        {"file removed", [](const fs::path& bundle) { fs::remove(bundle / "Info.json"); }, false},
        {"file renamed",
         [](const fs::path& bundle) { fs::rename(bundle / "Info.json", bundle / "Info2.json"); }, false},
        {"link added", [](const fs::path& bundle) { fs::create_symlink("/etc/passwd", bundle / "bin/link"); }, false},
        {"extra file beside the signature",
         [](const fs::path& bundle) { testing::writeFile(bundle / "CodeSignature/Extra", "x"); }, false},
        {"manifest edited",
         [](const fs::path& bundle) {
             auto manifest = testing::readFile(bundle / "CodeSignature/Manifest");
             testing::writeFile(bundle / "CodeSignature/Manifest", manifest + "644 00 extra\n");
         },
         false},
        {"signature garbled",
         [](const fs::path& bundle) { testing::writeFile(bundle / "CodeSignature/Signature", "zz\n"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder and bundle per case, signed anew, so no change carries into the next
        // case.
        testing::TemporaryDirectory folder;
        const auto bundle = testing::makeBundle(folder.path(), "2.0", "abcdef1");
        std::string error;
        ASSERT_TRUE(bundle_signature::sign(bundle, keys.secretKeyHex, error)) << error;
        c.change(bundle);
        EXPECT_EQ(bundle_signature::verify(bundle, keys.publicKeyHex, error), c.valid) << error;
    }
}

TEST(BundleSignature, KeysThatAreNotKeysVerifyNothing) {
    const auto keys = bundle_signature::generateKeyPair();
    testing::TemporaryDirectory folder;
    const auto bundle = testing::makeBundle(folder.path(), "2.0", "abcdef1");
    std::string error;
    ASSERT_TRUE(bundle_signature::sign(bundle, keys.secretKeyHex, error)) << error;
    // Empty, one hex digit short, one byte too long, non-hex of full length, and a valid key of a
    // different pair.
    for (const std::string& key : {std::string(), keys.publicKeyHex.substr(1), keys.publicKeyHex + "00",
                                   std::string(64, 'g'), bundle_signature::generateKeyPair().publicKeyHex}) {
        EXPECT_FALSE(bundle_signature::verify(bundle, key, error)) << key;
    }
    EXPECT_FALSE(bundle_signature::sign(bundle, "abcd", error));
    // Deriving a public key from a public key must fail.
    EXPECT_FALSE(bundle_signature::publicKeyForSecretKey(keys.publicKeyHex).has_value());
}

}  // namespace
}  // namespace vanto
