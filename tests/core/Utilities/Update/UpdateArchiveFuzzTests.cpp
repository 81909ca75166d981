#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ArchiveUnpacking.h"
#include "UpdateTestSupport.h"
#include "support/Mutator.h"
#include "support/TemporaryDirectory.h"

namespace vanto {
namespace {

namespace fs = std::filesystem;

const fs::path kArchiveCorpus = fs::path(VANTO_SOURCE_DIR) / "tests/core/Utilities/Update/fuzz/archives";

TEST(UpdateArchiveCorpus, KeptInputsUnpackSafely) {
    testing::TemporaryDirectory scratch;
    for (const auto& file : testing::corpusFiles(kArchiveCorpus)) {
        const auto outcome = testing::unpackDownloadedArchive(testing::readFile(file), scratch.path(), "");
        EXPECT_EQ(outcome.problem, "") << file;
        if (file.filename() == "signed-bundle.zip") {
            EXPECT_TRUE(outcome.unpacked);
        }
    }
}

// Seeded random mutations of a signed bundle archive, of its bytes and of its entries (names that
// climb out or are absolute, links, special and set-id modes, clashing files and folders):
// whatever was downloaded, unpacking it leaves nothing outside the private folder and nothing
// inside but folders and plain files, and verifying what it holds does no harm.
class UpdateArchiveFuzzTests : public ::testing::Test {
protected:
    void SetUp() override {
        keys_ = bundle_signature::generateKeyPair();
        testing::makeBundle(work_.path(), "2.0.0", "abcdef1");
        std::string error;
        ASSERT_TRUE(bundle_signature::sign(work_ / "Vanto.app", keys_.secretKeyHex, error)) << error;
        testing::zipFolder(work_ / "Vanto.app", work_ / "seed.zip");
        seed_ = testing::readFile(work_ / "seed.zip");
    }

    /// An archive of a few entries, some of them hostile.
    std::string hostileArchive() {
        static const char* names[] = {
            "Vanto.app/", "Vanto.app/bin/vanto", "Vanto.app/Info.json", "../escaped", "Vanto.app/../../escaped",
            "/tmp/vanto-absolute", "a//b", "./a/./b", "a", "a/b", "Vanto.app", "Vanto.app/bin", ".", "..", "",
            "Vanto-Linux.zip", "name\nwith a line break", "Vanto.app/CodeSignature/Manifest"};
        static const unsigned modes[] = {S_IFREG | 0644, S_IFREG | 0755, S_IFREG | 04755, S_IFDIR | 0777, S_IFLNK | 0777,
                                         S_IFCHR | 0644, S_IFIFO | 0644, 0};
        const fs::path archive = work_ / "hostile.zip";
        fs::remove(archive);
        testing::ZipBuilder builder(archive);
        const std::size_t entries = 1 + mutator_.below(5);
        for (std::size_t i = 0; i < entries; ++i) {
            std::string name = names[mutator_.below(std::size(names))];
            if (mutator_.below(8) == 0) name += std::string(300, 'x');  // longer than a file name may be
            builder.add(name, mutator_.below(2) == 0 ? "../.." : "contents", modes[mutator_.below(std::size(modes))]);
        }
        builder.close();
        return testing::readFile(archive);
    }

    testing::Mutator mutator_{20261219};
    testing::TemporaryDirectory work_;
    testing::TemporaryDirectory scratch_;
    bundle_signature::KeyPair keys_;
    std::string seed_;
};

TEST_F(UpdateArchiveFuzzTests, MutatedArchivesUnpackOnlyInsideTheirFolder) {
    const auto untouched = testing::unpackDownloadedArchive(seed_, scratch_.path(), keys_.publicKeyHex);
    ASSERT_EQ(untouched.problem, "");
    ASSERT_TRUE(untouched.verified);

    std::size_t unpacked = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = round % 4 == 3 ? hostileArchive() : seed_;
        // Sizes, offsets, counts and attributes of the zip headers set to something else.
        if (round % 4 != 3 || mutator_.below(2) == 0) {
            mutator_.mutateBytes(bytes, {0, 1, 0x7f, 0xff, 0xffff, 0x10000, 0x7fffffff, 0xffffffff, 46, 22}, 2);
        }
        const auto outcome = testing::unpackDownloadedArchive(bytes, scratch_.path(), keys_.publicKeyHex);
        ASSERT_EQ(outcome.problem, "") << "round " << round;
        if (outcome.unpacked) ++unpacked;
    }
    EXPECT_GT(unpacked, 150u) << unpacked;
}

}  // namespace
}  // namespace vanto
