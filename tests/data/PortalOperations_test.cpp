/*
 * Calls the request builders directly, with no server or request centre, and compares the args and
 * user info they return. Dates are checked against a local time built by hand, and whole JSON
 * texts fix key order and value kinds. The second test sets the key and account in the environment
 * before it builds anything.
 */
#include "data/PortalOperations.h"

#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace PortalOperations;

TEST(PortalOperations, DatesAreLocalTime)
{
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from zero, so 4 is May.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 6;
    local.tm_hour = 15;
    local.tm_min = 5;
    // Lets mktime work out daylight saving, so 15:05 stays 15:05 in whatever zone the test runs.
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    EXPECT_EQ(devicebook("tok", at).args["times"], "2026-05-06 15:05:00");
    EXPECT_EQ(collection("1", 4, 7, "9", at).args["CreateDate"], "2026-05-06 15:05:00");
}

TEST(PortalOperations, WireFormsOfTheVariants)
{
    ::setenv("TRADEPORTAL_KEYCODE", "abcdEFGH12345678", 1);
    ::setenv("TRADEPORTAL_ACCOUNT_ID", "450", 1);
    EXPECT_EQ(
        json::write(getmessinfoLinker("3", "88").args),
        R"({"AccountID":"450","keycode":"abcdEFGH12345678","ver":"2.0.2","os":"ios","mtype":"3","page":"1","subjectid":["88"]})");
    EXPECT_EQ(json::write(showcollection(5, 2, 3, true).args),
              R"({"AccountID":450,"keycode":"abcdEFGH12345678","CuserId":5,"Type":2,"page":"3"})");
    EXPECT_FALSE(msgGetmsg("tok", true).args.contains("page"));
    EXPECT_EQ(searchs(" 绿茶\n ", "1", 2, true, 1).args["keyword"], "绿茶");
    EXPECT_EQ(addShopCar(1, 2, 3, "n", "9.90", 1.005, "").args["goodsnumber"], 1.0);
    EXPECT_EQ(json::write(lbsInterval(120.5, 30.25, "383", 4, 1).args["longitude"]), "\"120.500000\"");
    EXPECT_EQ(lbsInterval(120.5, 30.25, "383", 4, 1).args["lbstypeid"], "4");
    EXPECT_EQ(upgradeorders(31).userInfo, (Value{{"orderid", "31"}}));
    EXPECT_EQ(gettype().userInfo, Value::object());
    ::unsetenv("TRADEPORTAL_KEYCODE");
    ::unsetenv("TRADEPORTAL_ACCOUNT_ID");
}
