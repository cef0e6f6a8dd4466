// How times, sizes and rounded values are written everywhere.
#include "common/format.h"
#include "common/rounding.h"

#include <gtest/gtest.h>

namespace {

// Hours are padded but not capped. 360000 s is 100 hours, so it is written "100:00:00". 3725 s is
// 1 h 2 min 5 s.
TEST(FormatHMS, EachFieldAtLeastTwoDigits)
{
    const struct {
        qint64 secs;
        const char *text;
    } cases[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {60, "00:01:00"}, {245, "00:04:05"}, {3725, "01:02:05"}, {360000, "100:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatHMS(c.secs), QString::fromUtf8(c.text)) << c.secs;
}

// Hours are dropped and minutes are not padded. 3725 s shows as "2:05", and whole hours such as
// 3600 and 36000 show as "0:00".
TEST(FormatMinSec, MinutesWithinTheHourAndTwoDigitSeconds)
{
    const struct {
        qint64 secs;
        const char *text;
    } cases[] = {
        {65, "1:05"}, {5, "0:05"}, {3725, "2:05"}, {0, "0:00"}, {3599, "59:59"}, {3600, "0:00"}, {36000, "0:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatMinSec(c.secs), QString::fromUtf8(c.text)) << c.secs;
}

// The value is rounded to one decimal and a trailing ".0" is left off. 9.99 rounds up to 10.0 and
// is written "10".
TEST(FormatMegabytes, ShortestFormOfOneDecimal)
{
    const struct {
        double megabytes;
        const char *text;
    } cases[] = {
        {0, "0"}, {3.4, "3.4"}, {4, "4"}, {0.1, "0.1"}, {12.0, "12"}, {1023.9, "1023.9"}, {9.99, "10"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatMegabytes(c.megabytes), QString::fromUtf8(c.text)) << c.megabytes;
}

// Each value is checked both at whole numbers and at one decimal. For example, 2.5 goes to 2 but
// 1.5 goes to 2, and -2.5 goes to -2.
TEST(Rounding, AHalfGoesToTheEvenNeighbour)
{
    const struct {
        double value;
        double whole;
        double oneDecimal;
    } cases[] = {
        {0.5, 0, 0.5}, {1.5, 2, 1.5}, {2.5, 2, 2.5}, {2.25, 2, 2.2}, {2.35, 2, 2.4}, {3.4, 3, 3.4}, {-2.5, -2, -2.5},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(roundHalfEven(c.value), c.whole) << c.value;
        EXPECT_DOUBLE_EQ(roundHalfEvenOneDecimal(c.value), c.oneDecimal) << c.value;
    }
}

}  // namespace
