#include "platform/foundation/Files.h"

#include "platform/foundation/AppHome.h"
#include "tests/platform/foundation/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(AppHome, SandboxFoldersUnderTheConfiguredHome)
{
    TempHome home;
    EXPECT_EQ(appHome::root(), home.path());
    EXPECT_EQ(appHome::documents(), home.path() + "/Documents");
    EXPECT_EQ(appHome::caches(), home.path() + "/Library/Caches");
    EXPECT_EQ(appHome::tmp(), home.path() + "/tmp");
    EXPECT_TRUE(files::isFolder(home.path() + "/Documents"));
    EXPECT_TRUE(files::isFolder(home.path() + "/Library/Caches"));
    EXPECT_TRUE(files::isFolder(home.path() + "/tmp"));
}

TEST(Files, FoldersListsAndWalks)
{
    TempHome home;
    std::string root = home.path();
    EXPECT_TRUE(files::makeFolders(root + "/a/b/c"));
    EXPECT_TRUE(files::makeFolders(root + "/a/b/c")); // already there
    ASSERT_TRUE(files::writeAtomically(root + "/a/b/f.txt", "x"));
    EXPECT_FALSE(files::makeFolders(root + "/a/b/f.txt/d"));
    EXPECT_TRUE(files::exists(root + "/a/b/f.txt"));
    EXPECT_FALSE(files::isFolder(root + "/a/b/f.txt"));
    EXPECT_TRUE(files::isFolder(root + "/a/b"));
    EXPECT_EQ(files::list(root + "/a/b"), (std::vector<std::string>{"c", "f.txt"}));
    EXPECT_TRUE(files::list(root + "/nothing").empty());
    EXPECT_EQ(files::walk(root + "/a"),
              (std::vector<std::string>{root + "/a/b", root + "/a/b/c", root + "/a/b/f.txt"}));
}

TEST(Files, AtomicWriteReplacesWholeAndReadsBack)
{
    TempHome home;
    std::string path = home.path() + "/file";
    ASSERT_TRUE(files::writeAtomically(path, "old"));
    ASSERT_TRUE(files::writeAtomically(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(files::readWhole(path).value(), std::string("new\0bytes", 9));
    EXPECT_EQ(files::list(home.path()), std::vector<std::string>{"file"});
    // A write into a missing folder fails and creates nothing.
    EXPECT_FALSE(files::writeAtomically(home.path() + "/missing/file", "x"));
    EXPECT_FALSE(files::readWhole(home.path() + "/missing/file").has_value());
    EXPECT_FALSE(files::readWhole(home.path()).has_value()); // a folder
    EXPECT_FALSE(files::writeAtomically(home.path(), "x"));
}

TEST(Files, DeletesNeverFollowSymbolicLinks)
{
    TempHome home;
    std::string root = home.path();
    ASSERT_TRUE(files::makeFolders(root + "/keep"));
    ASSERT_TRUE(files::writeAtomically(root + "/keep/precious", "x"));
    ASSERT_TRUE(files::makeFolders(root + "/tree/sub"));
    ASSERT_TRUE(files::writeAtomically(root + "/tree/sub/f", "y"));
    ASSERT_EQ(::symlink((root + "/keep").c_str(), (root + "/tree/sub/link").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/keep/precious").c_str(), (root + "/tree/filelink").c_str()), 0);

    EXPECT_EQ(files::walk(root + "/tree").size(), 4u); // the linked folder is not entered
    EXPECT_TRUE(files::removeTree(root + "/tree"));
    EXPECT_FALSE(files::exists(root + "/tree"));
    EXPECT_TRUE(files::exists(root + "/keep/precious"));
    EXPECT_TRUE(files::removeTree(root + "/tree")); // nothing there: fine

    ASSERT_EQ(::symlink((root + "/keep").c_str(), (root + "/link").c_str()), 0);
    EXPECT_TRUE(files::removeFile(root + "/link"));
    EXPECT_TRUE(files::exists(root + "/keep/precious"));
    EXPECT_FALSE(files::removeFile(root + "/keep")); // never a folder
    EXPECT_FALSE(files::removeFile(root + "/missing"));
}

TEST(Files, PathComponentEncoding)
{
    const std::pair<std::string, std::string> cases[] = {
        {"供应", "供应"},
        {"Shop 1 (北京)", "Shop 1 (北京)"},
        {"a/b", "a%2Fb"},
        {"..\\..", "..%5C.."},
        {"100%", "100%25"},
        {std::string("a\0b", 3), "a%00b"},
        {"line\nbreak\x7f", "line%0Abreak%7F"},
        {"", "%"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
        {"%2E", "%252E"},
    };
    for (const auto& [name, component] : cases)
        EXPECT_EQ(files::encodePathComponent(name), component);
    EXPECT_EQ(files::childPath("/x/y", "../../etc"), "/x/y/..%2F..%2Fetc");
    EXPECT_EQ(files::joinPath("/x/", "/y"), "/x/y");
}

TEST(Files, EncodedNamesStayInsideTheirFolder)
{
    TempHome home;
    std::string folder = home.path() + "/box";
    ASSERT_TRUE(files::makeFolders(folder));
    for (std::string name : {"../escape", "..", ".", "", "a/../../b", "/abs"}) {
        std::string path = files::childPath(folder, name);
        ASSERT_TRUE(files::writeAtomically(path, name)) << name;
        EXPECT_EQ(files::readWhole(path).value(), name);
    }
    EXPECT_EQ(files::list(folder).size(), 6u);
    EXPECT_EQ(files::list(home.path()), std::vector<std::string>{"box"});
}

} // namespace
