// The keyword history's marker files: loading at launch in sorted order, the two scopes, names
// that are no keyword's, and keywords that are no safe file name ("a/b", "..", "") written,
// loaded and deleted through the same encoded name without leaving the folder.
#include "AppShellFixture.h"
#include "app/KeywordHistory.h"
#include "platform/foundation/Text.h"

#include <cerrno>

namespace {

class KeywordHistoryTest : public AppShellTest {
protected:
    std::string folder() const { return others() + "/keywords"; }
    void touch(const std::string& name)
    {
        files::makeFolders(folder());
        ASSERT_TRUE(files::writeAtomically(folder() + "/" + name, "x"));
    }
    Value arrayOf(std::initializer_list<const char*> names)
    {
        Value a = Value::array();
        for (const char* n : names)
            a.push_back(n);
        return a;
    }
};

TEST_F(KeywordHistoryTest, LaunchLoadsMarkerFilesSortedAndIgnoresOtherNames)
{
    for (const char* name : {"b.kp", "a.kp", "c.ks", "x.kpy.kp", "notes.txt", "手机.ks", "d.kpx"})
        touch(name);
    peersDown();
    launch();
    EXPECT_EQ(app->keywords()["product"], arrayOf({"a", "b", "x.kpy"}));
    EXPECT_EQ(app->keywords()["shop"], arrayOf({"c", "手机"}));
}

TEST_F(KeywordHistoryTest, FirstLaunchCreatesTheFolderWithAnEmptyHistory)
{
    peersDown();
    launch();
    EXPECT_TRUE(files::isFolder(folder()));
    EXPECT_EQ(app->keywords(), KeywordHistory::empty());
}

TEST_F(KeywordHistoryTest, RememberWritesOneMarkerPerScopeAndNoDuplicates)
{
    Value keywords = KeywordHistory::empty();
    files::makeFolders(folder());
    KeywordHistory::remember(keywords, "茶", KeywordScope::Product, folder());
    KeywordHistory::remember(keywords, "茶", KeywordScope::Shop, folder());
    KeywordHistory::remember(keywords, "茶", KeywordScope::Product, folder());
    EXPECT_EQ(keywords["product"], arrayOf({"茶"}));
    EXPECT_EQ(keywords["shop"], arrayOf({"茶"}));
    EXPECT_EQ(files::list(folder()), (std::vector<std::string>{"茶.kp", "茶.ks"}));
    EXPECT_EQ(files::readWhole(folder() + "/茶.kp").value_or(""), "茶");

    KeywordHistory::forget(keywords, "茶", KeywordScope::Shop, folder());
    EXPECT_EQ(keywords["product"], arrayOf({"茶"}));
    EXPECT_EQ(keywords["shop"], Value::array());
    EXPECT_EQ(files::list(folder()), (std::vector<std::string>{"茶.kp"}));
}

struct Awkward {
    const char* keyword;
    const char* fileName;  // the marker's name inside the folder
};

TEST_F(KeywordHistoryTest, AwkwardKeywordsStayInsideTheFolderAndRoundTrip)
{
    const Awkward cases[] = {
        {"a/b", "a%2Fb.kp"}, {"..", "%2E%2E.kp"}, {".", "%2E.kp"},
        {"手机", "手机.kp"}, {"50%", "50%25.kp"}, {"", "%.kp"},
    };
    Value keywords = KeywordHistory::empty();
    files::makeFolders(folder());
    for (const auto& c : cases) {
        KeywordHistory::remember(keywords, c.keyword, KeywordScope::Product, folder());
        EXPECT_TRUE(files::exists(folder() + "/" + c.fileName)) << c.keyword;
    }
    // Nothing was written beside the folder or into a sub-folder.
    EXPECT_EQ(files::list(folder()).size(), std::size(cases));
    EXPECT_EQ(files::list(others()), (std::vector<std::string>{"keywords"}));

    Value loaded = KeywordHistory::load(folder());
    std::vector<std::string> expected, got;
    for (const auto& c : cases)
        expected.push_back(c.keyword);
    for (const auto& k : loaded["product"])
        got.push_back(k.get<std::string>());
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);

    for (const auto& c : cases)
        KeywordHistory::forget(keywords, c.keyword, KeywordScope::Product, folder());
    EXPECT_TRUE(files::list(folder()).empty());
    EXPECT_EQ(keywords["product"], Value::array());
}

// A full disk: the keyword stays for this run, the keywords kept before stay on disk, and the
// member is told this one will not be kept.
TEST_F(KeywordHistoryTest, AKeywordThatCannotBeStoredIsKeptForTheRunAndTheMemberIsTold)
{
    peersDown();
    launch();
    Value& keywords = app->keywords();
    ASSERT_TRUE(KeywordHistory::remember(keywords, "龙井", KeywordScope::Product));
    EXPECT_TRUE(alertMessages().empty());
    files::testing::setWriteFailure(
        [](const std::string& path) { return text::contains(path, "/keywords/") ? ENOSPC : 0; });
    EXPECT_FALSE(KeywordHistory::remember(keywords, "碧螺春", KeywordScope::Product));
    files::testing::setWriteFailure(nullptr);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"搜索记录未能保存到本机"});
    driver.advance(1);
    screenshot("keyword_not_stored.png");
    EXPECT_EQ(keywords["product"], arrayOf({"龙井", "碧螺春"}));
    EXPECT_EQ(files::list(folder()), std::vector<std::string>{"龙井.kp"});
}

}  // namespace
