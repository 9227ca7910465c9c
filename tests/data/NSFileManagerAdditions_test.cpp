/*
 * Checks the file helpers on a scratch directory: making folders, clearing a tree and writing a
 * value in the form its kind calls for. The tests look at both the returned flag and the state of
 * the disk, and read written files back through files and plist.
 */
#include "data/NSFileManagerAdditions.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Plist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace NSFileManagerAdditions;

class FileHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("data-files-" + std::to_string(::getpid()));
        // Process ids are used again over time, so a directory of the same name may be left from
        // an earlier run.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(FileHelpers, CreateFolderOnlyWhenNothingIsThere)
{
    EXPECT_TRUE(createFolderAtPath((root / "a/b/c").string()));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    // False means that nothing was created, even though the folder is there; callers cannot read
    // it as an error.
    EXPECT_FALSE(createFolderAtPath((root / "a/b/c").string()));
    std::ofstream(root / "file") << "x";
    EXPECT_FALSE(createFolderAtPath((root / "file").string()));
}

TEST_F(FileHelpers, ClearRemovesTheTreeButNeverFollowsLinks)
{
    fs::create_directories(root / "tree/sub/deeper");
    std::ofstream(root / "tree/sub/deeper/f") << "x";
    fs::create_directories(root / "outside");
    std::ofstream(root / "outside/keep") << "x";
    fs::create_directory_symlink(root / "outside", root / "tree/link");
    EXPECT_TRUE(clear((root / "tree").string()));
    // Unlike the cache's own clearing, this removes the top folder as well. The link inside it
    // goes, but its target keeps its file.
    EXPECT_FALSE(fs::exists(root / "tree"));
    EXPECT_TRUE(fs::exists(root / "outside/keep"));
    // A path that does not exist counts as cleared.
    EXPECT_TRUE(clear((root / "missing").string()));
}

TEST_F(FileHelpers, WriteInfoByKind)
{
    EXPECT_TRUE(writeInfo_toFileAtPath("中文", (root / "t.txt").string()));
    EXPECT_EQ(files::readWhole((root / "t.txt").string()), "中文");
    const Value dict = Value::parse(R"({"a":"1","b":[1,2]})");
    EXPECT_TRUE(writeInfo_toFileAtPath(dict, (root / "d.plist").string()));
    EXPECT_EQ(plist::readFile((root / "d.plist").string()), dict);
    // A number is neither text nor a dictionary, so it is refused and no file is left behind.
    EXPECT_FALSE(writeInfo_toFileAtPath(5, (root / "n").string()));
    EXPECT_FALSE(fs::exists(root / "n"));
    // A null has no property-list form: the old file stays as it was.
    EXPECT_FALSE(writeInfo_toFileAtPath(Value::parse(R"({"a":null})"), (root / "d.plist").string()));
    EXPECT_EQ(plist::readFile((root / "d.plist").string()), dict);
}
