/*
 * Fixes the rules for money held as whole hundredths in a 64-bit integer: reading texts and record
 * values, writing two decimals, and multiplying a price by a quantity. Halves round away from
 * zero. Input that is no number, or a result that does not fit, gives no value instead of zero or
 * a wrapped number.
 */
#include "payment/Money.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct TextCase {
    const char* text;
    // Empty where the text must be refused; a zero is a real result, as for 1e-3.
    std::optional<std::int64_t> hundredths;
};

TEST(Money, ReadsDecimalTextsExactly)
{
    // Blanks around the number are allowed, but the rest must be a number as a whole. The largest
    // amount that fits is 9223372036854775807 hundredths, and one hundredth more is refused.
    const TextCase cases[] = {
        {"25", 2500},
        {"25.5", 2550},
        {" 19.99\n", 1999},
        {"1234567.89", 123456789},  // single precision would make this 1234567.88
        {"16777217", 1677721700},  // not representable as a float
        {"0.1", 10},
        {".5", 50},
        {"5.", 500},
        {"+3", 300},
        {"-3.5", -350},
        {"25.005", 2501},  // half a cent rounds away from zero
        {"25.0049999", 2500},
        {"-0.005", -1},
        {"1.2e3", 120000},
        {"1e-3", 0},
        {"0.000000000000000000000000001", 0},
        {"92233720368547758.07", std::numeric_limits<std::int64_t>::max()},
        {"92233720368547758.08", std::nullopt},  // does not fit
        {"1e30", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,000.00", std::nullopt},
        {"- 5", std::nullopt},
        {"1e", std::nullopt},
        {"0x10", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"¥25", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::hundredthsFromText(c.text), c.hundredths) << '"' << c.text << '"';
}

TEST(Money, ReadsRecordValues)
{
    EXPECT_EQ(Money::hundredthsFromValue(Value(25)), 2500);
    EXPECT_EQ(Money::hundredthsFromValue(Value(25u)), 2500);
    // The double nearest to 19.99 lies slightly below it, so cutting off instead of rounding could
    // give 1998. The sum below lies slightly above 0.3 and still gives 30.
    EXPECT_EQ(Money::hundredthsFromValue(Value(19.99)), 1999);
    EXPECT_EQ(Money::hundredthsFromValue(Value(0.1 + 0.2)), 30);
    EXPECT_EQ(Money::hundredthsFromValue(Value(1234567.89)), 123456789);
    EXPECT_EQ(Money::hundredthsFromValue(Value(-2.5)), -250);
    EXPECT_EQ(Money::hundredthsFromValue(Value("8.80")), 880);
    EXPECT_EQ(Money::hundredthsFromValue(Value(std::numeric_limits<double>::quiet_NaN())), std::nullopt);
    EXPECT_EQ(Money::hundredthsFromValue(Value(std::numeric_limits<double>::infinity())), std::nullopt);
    // The integer counts whole units, so it would have to be multiplied by 100 and no longer fits.
    EXPECT_EQ(Money::hundredthsFromValue(Value(std::numeric_limits<std::int64_t>::max())), std::nullopt);
    EXPECT_EQ(Money::hundredthsFromValue(Value()), std::nullopt);
    EXPECT_EQ(Money::hundredthsFromValue(Value(true)), std::nullopt);
    EXPECT_EQ(Money::hundredthsFromValue(Value::array({1})), std::nullopt);
}

TEST(Money, WritesTwoDecimals)
{
    EXPECT_EQ(Money::textFromHundredths(2500), "25.00");
    EXPECT_EQ(Money::textFromHundredths(5), "0.05");
    EXPECT_EQ(Money::textFromHundredths(0), "0.00");
    // The whole part is 0 and carries no sign, so the minus has to come from the amount itself.
    EXPECT_EQ(Money::textFromHundredths(-50), "-0.50");
    // The smallest value has no positive counterpart in 64 bits, so it cannot simply be negated
    // before it is written.
    EXPECT_EQ(Money::textFromHundredths(std::numeric_limits<std::int64_t>::min()), "-92233720368547758.08");
    EXPECT_EQ(Money::twoDecimalText(Value("1234567.89")), "1234567.89");
    EXPECT_EQ(Money::twoDecimalText(Value("free")), std::nullopt);
}

TEST(Money, MultipliesPriceByQuantity)
{
    // Both factors are hundredths, so the raw product is divided by 100: 1000 × 250 = 250000 gives
    // 2500.
    EXPECT_EQ(Money::multiplyHundredths(1000, 250), 2500);  // 10 × 2.5 = 25.00
    EXPECT_EQ(Money::multiplyHundredths(10, 300), 30);  // 0.10 × 3 = 0.30
    // The raw product 10989 stands for 109.89 hundredths and rounds to 110.
    EXPECT_EQ(Money::multiplyHundredths(333, 33), 110);  // 3.33 × 0.33 = 1.0989
    EXPECT_EQ(Money::multiplyHundredths(1677721700, 100), 1677721700);
    EXPECT_EQ(Money::multiplyHundredths(-150, 150), -225);  // -1.50 × 1.5 = -2.25
    EXPECT_EQ(Money::multiplyHundredths(std::numeric_limits<std::int64_t>::max(), 200), std::nullopt);
}

}  // namespace
