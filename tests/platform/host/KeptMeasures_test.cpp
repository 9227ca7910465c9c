// The file a run keeps its text measures in for the next: written whole or not at all, and read
// only when it is a regular file of a size a run writes.
#include "platform/foundation/Files.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Text.h"
#include "platform/host/KeptMeasures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace kept = host::kept_measures;

// Each test gets a folder of its own, named with two random numbers so that parallel runs do not
// share a file, and removed afterwards.
class KeptMeasuresFileTest : public ::testing::Test {
protected:
    KeptMeasuresFileTest()
    {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("kept-measures-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_root);
        // Gives the run at least one measure to write; the tests rely on reading back more than
        // zero.
        gfx::measureText("保留 kept", gfx::FontSpec::system(13));
    }
    ~KeptMeasuresFileTest() override
    {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    std::string file() const { return kept::path(m_root.string()); }

    fs::path m_root;
};

TEST_F(KeptMeasuresFileTest, WrittenForTheOwnerAndReadBack)
{
    EXPECT_EQ(kept::path("/home/caches"), "/home/caches/Measures");
    ASSERT_TRUE(kept::write(file()));
    struct stat status { };
    ASSERT_EQ(::stat(file().c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_GT(kept::read(file()), 0u);
    // A folder that is not there: nothing is written, and nothing read.
    EXPECT_FALSE(kept::write((m_root / "gone" / "Measures").string()));
    EXPECT_EQ(kept::read((m_root / "gone" / "Measures").string()), 0u);
}

TEST_F(KeptMeasuresFileTest, OnlyAWholeRegularFileOfAKeptSizeIsRead)
{
    const struct {
        const char* what;
        std::function<void(const std::string& path)> spoil;
    } cases[] = {
        {"cut short", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 1); }},
        {"empty", [](const std::string& p) { fs::resize_file(p, 0); }},
        {"larger than a run writes, the rest of it zeros",
         [](const std::string& p) { fs::resize_file(p, kept::kLargestFile + 1); }},
        {"a link to the file",
         [this](const std::string& p) {
             // The contents stay whole and readable through the link, so only the link itself can
             // be the reason for refusing.
             fs::rename(p, m_root / "elsewhere");
             fs::create_symlink(m_root / "elsewhere", p);
         }},
        {"a folder",
         [](const std::string& p) {
             fs::remove(p);
             fs::create_directories(p);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a folder or a link here. Removing a link leaves its
        // target, hence the second removal.
        fs::remove_all(file());
        fs::remove_all(m_root / "elsewhere");
        ASSERT_TRUE(kept::write(file()));
        // A good read before the spoiling shows that the zero afterwards comes from the spoiling
        // alone.
        ASSERT_GT(kept::read(file()), 0u);
        c.spoil(file());
        EXPECT_EQ(kept::read(file()), 0u);
    }
}

}  // namespace
