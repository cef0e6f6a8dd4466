/*
 * Checks the text of the transfer report: transferRateText's rate with one decimal and its
 * rounding, the lines transferReportLines builds, the progress separator and the padding of
 * progress lines, section headers, and secondsTaken, which turns two times into whole,
 * non-negative seconds.
 */
#include "common/transferreport.h"

#include <gtest/gtest.h>

namespace {

TEST(TransferReport, RateTable)
{
    struct Case {
        qint32 totalData;
        qint64 seconds;
        const char *rate;
    };
    // Each case is megabytes, seconds and the expected rate text.
    const Case cases[] = {
        {45, 0, "45"},    // under a second counts as one second
        {40, 10, "4"},    // no trailing zero
        {45, 10, "4.5"},
        {1, 4, "0.2"},    // 0.25: the half goes to the even digit
        {3, 4, "0.8"},    // 0.75: and up when the even digit lies above
        {9, 20, "0.4"},   // 0.45 exactly, which a binary fraction would misjudge
        {2, 3, "0.7"},    // 0.666...
        {0, 10, "0"},
        {1, 100, "0"},    // 0.01 rounds to nothing
        {7000, 3, "2333.3"},
        {2147483647, 1, "2147483647"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(transferRateText(c.totalData, c.seconds), QLatin1String(c.rate))
            << c.totalData << " MB in " << c.seconds << " s";
}

TEST(TransferReport, ReportLines)
{
    // The separator is 61 dashes, wider than the heading line.
    const QString separator(61, QLatin1Char('-'));
    const QStringList expected{
        separator,
        QString(),
        QString(),
        QStringLiteral("-------------------[ Transfer Report ]-------------------"),
        QStringLiteral("Selected Songs: 12"),
        QStringLiteral("Data Transferred: 45 MB"),
        QStringLiteral("Time Taken: 10 secs."),
        QStringLiteral("Average Transfer Rate: 4.5 MB\\s"),
        separator,
    };
    // The arguments are songs, megabytes and seconds.
    EXPECT_EQ(transferReportLines(12, 45, 10), expected);

    // With zero seconds the time shows 0, yet the rate is taken over one second.
    const QStringList quick = transferReportLines(3, 45, 0);
    EXPECT_EQ(quick.at(6), QStringLiteral("Time Taken: 0 secs."));
    EXPECT_EQ(quick.at(7), QStringLiteral("Average Transfer Rate: 45 MB\\s"));
    // No line ends in a space.
    for (const QString &line : quick)
        EXPECT_FALSE(line.endsWith(QLatin1Char(' '))) << line.toStdString();
}

TEST(TransferReport, ProgressAndSectionLines)
{
    EXPECT_EQ(progressSeparator(), QString(61, QLatin1Char('-')));
    // progressLine pads its text with four spaces.
    EXPECT_EQ(progressLine(QStringLiteral("Copied a.mp3")), QStringLiteral("Copied a.mp3    "));
    // With false only the title is given; with true the separator and an empty line come before
    // it.
    EXPECT_EQ(sectionLines(false, QStringLiteral("Playlist A")), QStringList{QStringLiteral("Playlist A")});
    EXPECT_EQ(sectionLines(true, QStringLiteral("Playlist B")),
              (QStringList{progressSeparator(), QString(), QStringLiteral("Playlist B")}));
}

TEST(TransferReport, SecondsTakenAreWholeAndNeverNegative)
{
    // A fixed UTC instant keeps the test off the real clock.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    EXPECT_EQ(secondsTaken(start, start), 0);
    EXPECT_EQ(secondsTaken(start, start.addSecs(75)), 75);
    // A negative span is clamped to 0.
    EXPECT_EQ(secondsTaken(start, start.addSecs(-30)), 0);  // the clock was set back meanwhile

    const QDateTime now = transferClockNow();
    // transferClockNow carries whole seconds only.
    EXPECT_EQ(now.time().msec(), 0);
}

}  // namespace
