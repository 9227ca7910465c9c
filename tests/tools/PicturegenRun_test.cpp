// The generator program as the build runs it: pictures and their sharper twins written into the
// bundle folder, pictures of rows since removed cleaned up, other files of the folder left alone,
// and nothing written for a table with a faulty row or a caption no font can draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

class PicturegenRun : public ::testing::Test {
protected:
    PicturegenRun()
    {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("picturegen-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_root / "bundle");
    }
    ~PicturegenRun() override
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    int run(const std::string& table)
    {
        std::ofstream(m_root / "pictures.tsv") << table;
        const std::string command = std::string("'") + TP_PICTUREGEN + "' '" + (m_root / "pictures.tsv").string() +
            "' '" + bundle().string() + "' 2>/dev/null";
        return std::system(command.c_str());
    }
    fs::path bundle() const { return m_root / "bundle"; }

    fs::path m_root;
};

TEST_F(PicturegenRun, WritesPicturesAndRemovesThoseOfDroppedRows)
{
    std::ofstream(bundle() / "Info.plist") << "<plist/>";
    ASSERT_EQ(run("返回2.0@2x\t50\t30\tback\t-\t-\t-\t返回\n价格\t26\t13\tbadge\t-\t-\t-\t价格\n"), 0);
    EXPECT_TRUE(fs::exists(bundle() / "返回2.0@2x.png"));
    EXPECT_TRUE(fs::exists(bundle() / "价格.png"));
    EXPECT_TRUE(fs::exists(bundle() / "价格@2x.png"));

    ASSERT_EQ(run("返回2.0@2x\t50\t30\tback\t-\t-\t-\t返回\n"), 0);
    EXPECT_TRUE(fs::exists(bundle() / "返回2.0@2x.png"));
    EXPECT_FALSE(fs::exists(bundle() / "价格.png"));
    EXPECT_FALSE(fs::exists(bundle() / "价格@2x.png"));
    EXPECT_TRUE(fs::exists(bundle() / "Info.plist"));
}

TEST_F(PicturegenRun, FaultyTableWritesNothing)
{
    EXPECT_NE(run("a\t10\t10\tround\t-\t-\t-\t-\nb\t10\t10\tsquiggle\t-\t-\t-\t-\n"), 0);
    EXPECT_FALSE(fs::exists(bundle() / "a.png"));
}

// A caption character that no font has would be a box in the bundle: the run fails instead.
TEST_F(PicturegenRun, ACaptionNoFontCanDrawFailsTheRun)
{
    EXPECT_NE(run("a@2x\t20\t20\tglyph\t-\t-\t-\t\xEE\x80\x80\n"), 0);
    EXPECT_FALSE(fs::exists(bundle() / "a@2x.png"));
}

}  // namespace
