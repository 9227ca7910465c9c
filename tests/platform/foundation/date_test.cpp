/*
 * Checks the date texts against one fixed instant, with the fixture pinning the time zone around
 * each test so that the results don't depend on the machine's own setting.
 */
#include "platform/foundation/Date.h"

#include "tests/platform/foundation/TempHome.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace {

class DateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tz.emplace("TZ", "CST-8");  // UTC+8 written out, so no time-zone database is needed
        // The C library may keep the old zone until tzset reads TZ again.
        tzset();
    }
    void TearDown() override
    {
        // The old TZ has to be back before tzset, or later tests would keep this zone.
        tz.reset();
        tzset();
    }
    std::optional<ScopedEnv> tz;
};

TEST_F(DateTest, ThreeFormsInLocalTime)
{
    std::time_t t = 1772669350;  // 2026-03-05 00:09:10 UTC = 08:09:10 in Beijing
    EXPECT_EQ(date::formatStandard(t), "2026-03-05 08:09:10");
    EXPECT_EQ(date::formatCompact(t), "20260305080910");
    EXPECT_EQ(date::formatChinese(t), "2026年03月05日 08时09分10秒");
}

TEST_F(DateTest, ParsesTheFirstTwoBack)
{
    std::time_t t = 1772669350;
    EXPECT_EQ(date::parseStandard("2026-03-05 08:09:10").value(), t);
    EXPECT_EQ(date::parseCompact("20260305080910").value(), t);
    // 432000 seconds are five days, so this round trip lands on 2026-03-10 at the same time of
    // day.
    EXPECT_EQ(date::parseCompact(date::formatCompact(t + 432000)).value(), t + 432000);
}

TEST_F(DateTest, RejectsOtherTexts)
{
    // Impossible dates must be refused, not rolled over as mktime would do, turning February 30
    // into March 2.
    const char* bad[] = {"",
                         "2026-03-05",
                         "2026-03-05 08:09:1",
                         "2026-02-30 00:00:00",
                         "2026-13-01 00:00:00",
                         "2026/03/05 08:09:10",
                         "2026-03-05 24:00:00",
                         "2026-03-05 08:09:10 "};
    for (const char* s : bad)
        EXPECT_FALSE(date::parseStandard(s).has_value()) << s;
    EXPECT_FALSE(date::parseCompact("2026030508091").has_value());
    EXPECT_FALSE(date::parseCompact("2026a305080910").has_value());
    EXPECT_FALSE(date::parseCompact("20260230000000").has_value());
}

}  // namespace
