/*
 * Exercises the file helpers on a real file system, each test that touches the disk working inside
 * a TempHome that is removed at its end. Besides results, the tests list the folder afterwards,
 * because a stray temporary file or an escaped name shows only there. Failures that are hard to
 * cause for real, such as a full disk or a process ending halfway through a write, are brought
 * about by hooks in files::testing. Those hooks outlast the call that sets them, so each is
 * cleared again with nullptr.
 */
#include "platform/foundation/Files.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Plist.h"
#include "tests/platform/foundation/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

TEST(AppHome, SandboxFoldersUnderTheConfiguredHome)
{
    // Must be made before the first appHome call, since it points TRADEPORTAL_HOME at the new
    // folder.
    TempHome home;
    EXPECT_EQ(appHome::root(), home.path());
    EXPECT_EQ(appHome::documents(), home.path() + "/Documents");
    EXPECT_EQ(appHome::caches(), home.path() + "/Library/Caches");
    EXPECT_EQ(appHome::tmp(), home.path() + "/tmp");
    // The test itself creates none of these folders, so asking for their paths must have done it.
    EXPECT_TRUE(files::isFolder(home.path() + "/Documents"));
    EXPECT_TRUE(files::isFolder(home.path() + "/Library/Caches"));
    EXPECT_TRUE(files::isFolder(home.path() + "/tmp"));
}

TEST(Files, FoldersListsAndWalks)
{
    TempHome home;
    std::string root = home.path();
    EXPECT_TRUE(files::makeFolders(root + "/a/b/c"));
    EXPECT_TRUE(files::makeFolders(root + "/a/b/c"));  // already there
    ASSERT_TRUE(files::writeAtomically(root + "/a/b/f.txt", "x"));
    // A file in the middle of the path can't become a folder.
    EXPECT_FALSE(files::makeFolders(root + "/a/b/f.txt/d"));
    EXPECT_TRUE(files::exists(root + "/a/b/f.txt"));
    EXPECT_FALSE(files::isFolder(root + "/a/b/f.txt"));
    EXPECT_TRUE(files::isFolder(root + "/a/b"));
    // list gives bare names of one level in sorted order, while walk below gives full paths, each
    // folder before its contents, and leaves out the starting folder.
    EXPECT_EQ(files::list(root + "/a/b"), (std::vector<std::string>{"c", "f.txt"}));
    EXPECT_TRUE(files::list(root + "/nothing").empty());
    EXPECT_EQ(files::walk(root + "/a"),
              (std::vector<std::string>{root + "/a/b", root + "/a/b/c", root + "/a/b/f.txt"}));
}

// A new folder takes the mode asked for, its new parents the system's default; a folder already
// there keeps its own. A file where a folder should be fails, as a parent or as the folder itself.
TEST(Files, MakeFoldersGivesANewFolderItsModeAndLeavesOldOnesAlone)
{
    TempHome home;
    const std::string root = home.path();
    // Keeps only the permission bits. A path that can't be read gives 0, which matches none of the
    // modes expected below.
    const auto modeOf = [](const std::string& path) {
        struct stat st { };
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    // The umask is fixed so that the default mode is known: 0777 without 022 is 0755. It belongs
    // to the whole process, so the old one is put back at the end.
    const mode_t before = ::umask(022);
    EXPECT_TRUE(files::makeFolders(root + "/p/q/r", 0700));
    EXPECT_EQ(modeOf(root + "/p/q/r"), 0700u);
    EXPECT_EQ(modeOf(root + "/p/q"), 0755u);
    EXPECT_EQ(modeOf(root + "/p"), 0755u);
    // An existing folder counts as success, but its mode stays 0755 although 0700 was asked for.
    EXPECT_TRUE(files::makeFolders(root + "/p/q", 0700));
    EXPECT_EQ(modeOf(root + "/p/q"), 0755u);
    // A trailing slash must not make an empty last part that takes the mode in place of t.
    EXPECT_TRUE(files::makeFolders(root + "/s/t/", 0711));
    EXPECT_EQ(modeOf(root + "/s/t"), 0711u);
    ASSERT_TRUE(files::writeAtomically(root + "/p/file", "x"));
    EXPECT_FALSE(files::makeFolders(root + "/p/file"));
    EXPECT_FALSE(files::makeFolders(root + "/p/file/u/v"));
    EXPECT_FALSE(files::makeFolders(""));
    ::umask(before);
}

TEST(Files, AtomicWriteReplacesWholeAndReadsBack)
{
    TempHome home;
    std::string path = home.path() + "/file";
    ASSERT_TRUE(files::writeAtomically(path, "old"));
    // The length is given because the text holds a zero byte: without it the string would end
    // after "new", 3 bytes instead of 9.
    ASSERT_TRUE(files::writeAtomically(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(files::readWhole(path).value(), std::string("new\0bytes", 9));
    // Only the file itself may remain; a temporary left over from either write would show here.
    EXPECT_EQ(files::list(home.path()), std::vector<std::string>{"file"});
    // A write into a missing folder fails and creates nothing.
    EXPECT_FALSE(files::writeAtomically(home.path() + "/missing/file", "x"));
    EXPECT_FALSE(files::readWhole(home.path() + "/missing/file").has_value());
    EXPECT_FALSE(files::readWhole(home.path()).has_value());  // a folder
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

    // The four are sub, sub/f, sub/link and filelink. Links are listed as entries, but precious
    // must not turn up a second time through sub/link.
    EXPECT_EQ(files::walk(root + "/tree").size(), 4u);  // the linked folder is not entered
    EXPECT_TRUE(files::removeTree(root + "/tree"));
    EXPECT_FALSE(files::exists(root + "/tree"));
    EXPECT_TRUE(files::exists(root + "/keep/precious"));
    EXPECT_TRUE(files::removeTree(root + "/tree"));  // nothing there: fine

    ASSERT_EQ(::symlink((root + "/keep").c_str(), (root + "/link").c_str()), 0);
    // The link itself goes, although it points to a folder; a real folder is refused below.
    EXPECT_TRUE(files::removeFile(root + "/link"));
    EXPECT_TRUE(files::exists(root + "/keep/precious"));
    EXPECT_FALSE(files::removeFile(root + "/keep"));  // never a folder
    EXPECT_FALSE(files::removeFile(root + "/missing"));
}

TEST(Files, PathComponentEncoding)
{
    // Slashes, backslashes, percent signs and control bytes are encoded; spaces, brackets and
    // Chinese text stay. "." and ".." are encoded whole because they have a meaning in paths,
    // while "..." has none. An empty name becomes a lone "%", which no other name can yield, since
    // a real percent sign becomes "%25". For the same reason "%2E" turns into "%252E" and can't
    // clash with ".".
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
    // childPath encodes the name, so its slashes can't climb out of the folder. joinPath takes its
    // parts as they are and only brings the slashes between them down to one.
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
    // Six names must give six separate files, and the home must still hold nothing but the box, so
    // no name was written outside it or over another.
    EXPECT_EQ(files::list(folder).size(), 6u);
    EXPECT_EQ(files::list(home.path()), std::vector<std::string>{"box"});
}

// Records every log line with its level while it lives.
class LevelCapture {
public:
    LevelCapture()
    {
        // setSink hands back the sink it replaces, which the destructor puts in place again. The
        // lambda holds this, so it must not stay installed after the object is gone.
        m_previous =
            logging::setSink([this](LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
    }
    ~LevelCapture() { logging::setSink(std::move(m_previous)); }
    std::vector<std::pair<LogLevel, std::string>> lines;

private:
    logging::Sink m_previous;
};

// A full disk: every way to write a file fails whole, says so once as a warning naming the file
// (never what it held), and leaves the old copy and no temporary file behind.
TEST(Files, AWriteOnAFullDiskFailsWholeAndIsLoggedOnceAsAWarning)
{
    TempHome home;
    const std::string path = home.path() + "/paying.order";
    ASSERT_TRUE(files::writeAtomically(path, "old"));
    const struct {
        const char* name;
        std::function<bool()> write;
    } writes[] = {
        {"bytes", [&] { return files::writeAtomically(path, "new secret-bytes"); }},
        {"empty", [&] { return files::writeAtomically(path, ""); }},
        {"property list",
         [&] {
             return plist::writeFile(path, Value{{"keycode", "new secret-bytes"}});
         }},
    };
    // The hook returns the errno a write should fail with, or 0 to let it through. Matching on the
    // file's name keeps other files writable, which is checked further down.
    files::testing::setWriteFailure([](const std::string& p) { return p.ends_with("/paying.order") ? ENOSPC : 0; });
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        // A fresh capture for each way of writing, so the count of one line belongs to that write
        // alone.
        LevelCapture log;
        EXPECT_FALSE(w.write());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].first, LogLevel::Warning);
        EXPECT_NE(log.lines[0].second.find("paying.order"), std::string::npos) << log.lines[0].second;
        EXPECT_NE(log.lines[0].second.find("No space left on device"), std::string::npos) << log.lines[0].second;
        EXPECT_EQ(log.lines[0].second.find("secret-bytes"), std::string::npos);
        // The log may name the file, but not the folder it lies in.
        EXPECT_EQ(log.lines[0].second.find(home.path()), std::string::npos);
        // readWhole gives an optional; an empty one is unequal to "old", so a lost file fails here
        // too.
        EXPECT_EQ(files::readWhole(path), "old");
        EXPECT_EQ(files::list(home.path()), std::vector<std::string>{"paying.order"});
    }
    // Other files are written as ever, and quietly.
    {
        LevelCapture log;
        EXPECT_TRUE(files::writeAtomically(home.path() + "/other", "x"));
        EXPECT_TRUE(log.lines.empty());
    }
    files::testing::setWriteFailure(nullptr);
    EXPECT_TRUE(files::writeAtomically(path, "new"));
    EXPECT_EQ(files::readWhole(path), "new");
}

// A process that ends after a temporary file is complete and before its rename leaves the old copy
// whole and the temporary file beside it, which removeLeftoverTemporaries takes away, and nothing
// else.
TEST(Files, WhatAWriteCutShortLeavesIsTheOldCopyAndATemporaryFileThatIsCleanedUp)
{
    TempHome home;
    const std::string path = home.path() + "/unupdatedOrderIds.alix";
    ASSERT_TRUE(files::writeAtomically(path, "old"));
    // Names that resemble a temporary of this file yet must survive: endings of three and of seven
    // characters, one of six with a hyphen, one that belongs to another file, and one without the
    // dot.
    for (const char* other : {"unupdatedOrderIds.alix.bak", "unupdatedOrderIds.alix.abcdefg",
                              "unupdatedOrderIds.alix.ab-def", "paying.order.Ab3dEf", "unupdatedOrderIds.alixAb3dEf"})
        ASSERT_TRUE(files::writeAtomically(home.path() + "/" + other, "keep"));
    // A type of its own, so that EXPECT_THROW can't be satisfied by some other error.
    struct Ended { };
    std::vector<files::testing::WriteStep> steps;
    files::testing::setWriteStepHook([&](const std::string& p, files::testing::WriteStep step) {
        if (p != path)
            return;
        steps.push_back(step);
        // The exception leaves writeAtomically at the point where a process would have ended: the
        // new bytes are written, but the rename hasn't happened.
        if (step == files::testing::WriteStep::TemporaryWritten)
            throw Ended{};
    });
    EXPECT_THROW(files::writeAtomically(path, "new"), Ended);
    files::testing::setWriteStepHook(nullptr);
    // Exactly one step was seen, so the write didn't carry on after the exception.
    EXPECT_EQ(steps, std::vector<files::testing::WriteStep>{files::testing::WriteStep::TemporaryWritten});
    EXPECT_EQ(files::readWhole(path), "old");
    // The old copy, the five other files and the one temporary make seven.
    EXPECT_EQ(files::list(home.path()).size(), 7u);
    EXPECT_EQ(files::removeLeftoverTemporaries(path), 1);
    // The order is by byte value: ".ab-def" comes before ".abcdefg" because a hyphen sorts before
    // c.
    EXPECT_EQ(files::list(home.path()),
              (std::vector<std::string>{"paying.order.Ab3dEf", "unupdatedOrderIds.alix",
                                        "unupdatedOrderIds.alix.ab-def", "unupdatedOrderIds.alix.abcdefg",
                                        "unupdatedOrderIds.alix.bak", "unupdatedOrderIds.alixAb3dEf"}));
    // The return value is the number of files removed, so a second run finds nothing and gives 0.
    EXPECT_EQ(files::removeLeftoverTemporaries(path), 0);
}

}  // namespace
