/*
 * Runs KXCache against a throwaway home directory and checks the folders it makes, the files it
 * stores by name, its user.plist and its clearing. The fixture points TRADEPORTAL_HOME at a fresh
 * directory and resets the shared instance, so the first sharedCache() call in a test body works
 * in an empty home. The tests ask pathFor() for the real paths and compare what the cache reports
 * with what std::filesystem finds on the disk.
 */
#include "data/KXCache.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;

class FileCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The random number gives each run its own home, so files left by an aborted run do not
        // mix with this one.
        home = fs::temp_directory_path() / ("data-cache-" + std::to_string(rd()));
        fs::create_directories(home);
        ::setenv("TRADEPORTAL_HOME", home.c_str(), 1);
        // The variable is set before the reset, so an instance created from here on finds the new
        // home in its environment.
        SharedInstance<KXCache>::reset();
    }
    void TearDown() override
    {
        // The instance goes before its home is deleted; otherwise the next user of sharedCache()
        // could inherit paths into a removed directory.
        SharedInstance<KXCache>::reset();
        ::unsetenv("TRADEPORTAL_HOME");
        fs::remove_all(home);
    }
    fs::path home;
};

TEST_F(FileCache, FirstLaunchMakesTheFourFolders)
{
    // Capturing starts before the first sharedCache() call, because the creation messages checked
    // below are logged from that point on.
    logging::Capture capture;
    auto cache = KXCache::sharedCache();
    const int created[] = {KXCacheFolderDocumentImages, KXCacheFolderDocumentOthers, KXCacheFolderCacheImages,
                           KXCacheFolderCacheOthers};
    for (int tag : created) {
        const std::string path = cache->pathFor(tag);
        EXPECT_TRUE(fs::is_directory(path)) << tag;
        EXPECT_TRUE(fs::is_empty(path)) << tag;
        EXPECT_TRUE(capture.contains("创建路径[" + path + "]成功")) << tag;
    }
    EXPECT_EQ(cache->pathFor(KXCacheFolderCacheOthers), cache->pathFor(KXCacheFolderCaches) + "/others");
    EXPECT_EQ(cache->pathFor(KXCacheFolderDocumentImages), cache->pathFor(KXCacheFolderDocuments) + "/images");
    // A tag outside the known folders gives an empty path, on either side of the range.
    EXPECT_EQ(cache->pathFor(7), "");
    EXPECT_EQ(cache->pathFor(-1), "");
}

TEST_F(FileCache, CreatedOnceAcrossThreads)
{
    // Each thread writes its own slot of a vector that is already full size, so the slots need no
    // lock. The joins must come before the comparison, since they make the writes visible here.
    std::vector<std::shared_ptr<KXCache>> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = KXCache::sharedCache(); });
    for (auto& t : threads)
        t.join();
    // Comparing shared_ptr values compares addresses, so equal slots mean one instance and not
    // merely equal contents.
    for (const auto& cache : seen)
        EXPECT_EQ(cache, seen[0]);
}

TEST_F(FileCache, ADeletedFolderIsMadeAgainOnLookup)
{
    auto cache = KXCache::sharedCache();
    const std::string others = cache->pathFor(KXCacheFolderCacheOthers);
    // The path was saved before the removal. The next lookup has to return that same path and also
    // put the directory back.
    fs::remove_all(others);
    EXPECT_EQ(cache->pathFor(KXCacheFolderCacheOthers), others);
    EXPECT_TRUE(fs::is_directory(others));
}

TEST_F(FileCache, AFileInThePlaceOfAFolderIsLeftAlone)
{
    auto cache = KXCache::sharedCache();
    const std::string images = cache->pathFor(KXCacheFolderCacheImages);
    fs::remove_all(images);
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the next lookup.
    std::ofstream(images) << "not a folder";
    EXPECT_EQ(cache->pathFor(KXCacheFolderCacheImages), images);
    EXPECT_TRUE(fs::is_regular_file(images));
    // A regular file cannot hold children, so the write has to report failure instead of replacing
    // the file.
    EXPECT_FALSE(cache->writeData_toDirectory_withFileName("x", KXCacheFolderCacheImages, "a.png"));
}

TEST_F(FileCache, DataFilesByName)
{
    auto cache = KXCache::sharedCache();
    const std::string url = "http://127.0.0.1:8089/pic/a.jpg";
    ASSERT_TRUE(cache->writeData_toDirectory_withFileName("jpeg-bytes", KXCacheFolderCacheImages, url));
    // Slashes become underscores while colons and dots stay: "//" turns into "__" and "/pic/" into
    // "_pic_", which leaves one flat file name.
    EXPECT_TRUE(fs::exists(cache->pathFor(KXCacheFolderCacheImages) + "/http:__127.0.0.1:8089_pic_a.jpg"));
    EXPECT_EQ(cache->readDataByFileName_fromDirectory(url, KXCacheFolderCacheImages), "jpeg-bytes");
    // A name that was never written reads as no value, which differs from a stored empty value.
    EXPECT_FALSE(cache->readDataByFileName_fromDirectory("missing", KXCacheFolderCacheImages));

    // Names that would leave the folder stay inside it, and are found again.
    for (const char* name : {"..", ".", "", "../../escape"}) {
        // The name doubles as the content, so the empty name stores an empty value, which must
        // still come back as found.
        ASSERT_TRUE(cache->writeData_toDirectory_withFileName(name, KXCacheFolderCacheOthers, name)) << name;
        EXPECT_EQ(cache->readDataByFileName_fromDirectory(name, KXCacheFolderCacheOthers), name);
    }
    EXPECT_EQ(fs::path(cache->pathFor(KXCacheFolderCacheOthers)).parent_path(),
              fs::path(cache->pathFor(KXCacheFolderCaches)));
    // The folder above "others" may hold nothing but folders; a write that climbed one level would
    // appear here as a plain file.
    for (const auto& entry : fs::directory_iterator(home / "Library/Caches"))
        EXPECT_TRUE(entry.is_directory()) << entry.path();

    // A name too long for the file system gets a hashed name; two of them stay apart.
    const std::string longA = "http://x/" + std::string(300, 'a') + "1";
    const std::string longB = "http://x/" + std::string(300, 'a') + "2";
    // The two names differ in their last character alone, so cutting them to a length would give
    // one file. Both are written before either is read, and a clash would make longA read "B".
    ASSERT_TRUE(cache->writeData_toDirectory_withFileName("A", KXCacheFolderCacheImages, longA));
    ASSERT_TRUE(cache->writeData_toDirectory_withFileName("B", KXCacheFolderCacheImages, longB));
    EXPECT_EQ(cache->readDataByFileName_fromDirectory(longA, KXCacheFolderCacheImages), "A");
    EXPECT_EQ(cache->readDataByFileName_fromDirectory(longB, KXCacheFolderCacheImages), "B");
}

TEST_F(FileCache, UserInfoFile)
{
    auto cache = KXCache::sharedCache();
    // No user.plist exists yet at this point, and a lookup in the absent file reads as the empty
    // text.
    EXPECT_EQ(cache->getValueForKeyInUserinfoFile("UUID"), "");
    cache->addIntoUserinfoFileWithInfo(Value{{"UUID", "tok-1"}, {"name", "茶客"}});
    // The second call merges into the file: UUID changes from tok-1 to tok-2, while name, which is
    // not passed again, keeps its value.
    cache->addIntoUserinfoFileWithInfo(Value{{"UUID", "tok-2"}});
    EXPECT_EQ(cache->getValueForKeyInUserinfoFile("UUID"), "tok-2");
    EXPECT_EQ(cache->getValueForKeyInUserinfoFile("name"), "茶客");
    EXPECT_EQ(cache->getValueForKeyInUserinfoFile("never"), "");

    // An independent property-list reader sees the same dictionary.
    const std::string path = cache->pathFor(KXCacheFolderDocuments) + "/user.plist";
    const std::string command = "python3 -c \"import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
                                "sys.exit(0 if d=={'UUID':'tok-2','name':'\\u8336\\u5ba2'} else 1)\" '" +
        path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);

    // Values the file already holds are not written again; a changed one is.
    int writes = 0;
    // Counting the Renamed step for this one path counts a write once, however many other steps it
    // reports.
    files::testing::setWriteStepHook([&writes](const std::string& written, files::testing::WriteStep step) {
        if (step == files::testing::WriteStep::Renamed && written.ends_with("/user.plist"))
            ++writes;
    });
    // This argument lacks name, yet nothing differs for the key it does hold, so the file must
    // stay untouched.
    cache->addIntoUserinfoFileWithInfo(Value{{"UUID", "tok-2"}});
    cache->addIntoUserinfoFileWithInfo(Value{{"UUID", "tok-2"}, {"name", "茶客"}});
    EXPECT_EQ(writes, 0);
    cache->addIntoUserinfoFileWithInfo(Value{{"UUID", "tok-2"}, {"name", "茶农"}});
    EXPECT_EQ(writes, 1);
    // The hook holds a reference to the local counter, so it has to be removed before the counter
    // goes out of scope.
    files::testing::setWriteStepHook({});
    EXPECT_EQ(cache->getValueForKeyInUserinfoFile("name"), "茶农");
    EXPECT_EQ(cache->getValueForKeyInUserinfoFile("UUID"), "tok-2");
}

TEST_F(FileCache, ClearingKeepsFoldersAndNeverFollowsLinks)
{
    auto cache = KXCache::sharedCache();
    const fs::path others = cache->pathFor(KXCacheFolderCacheOthers);
    fs::create_directories(others / "outtimed/news/头条");
    std::ofstream(others / "outtimed/news/头条/info") << "x";
    std::ofstream(others / "top") << "x";
    // This folder lies outside the cache and is reachable from it through the link alone, so its
    // file shows whether clearing went through the link.
    const fs::path outside = home / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep") << "x";
    fs::create_directory_symlink(outside, others / "link");

    // The parent folder is cleared, not "others" itself, so the removal has to descend several
    // levels: the files go and the real directories stay.
    cache->clearCacheAtDirectory(KXCacheFolderCaches);
    EXPECT_TRUE(fs::is_directory(others / "outtimed/news/头条"));
    EXPECT_FALSE(fs::exists(others / "outtimed/news/头条/info"));
    EXPECT_FALSE(fs::exists(others / "top"));
    EXPECT_TRUE(fs::exists(outside / "keep"));
}
