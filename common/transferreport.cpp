/*
 * Builds the text lines of the progress list and the transfer report, and measures a transfer's
 * time in whole UTC seconds. The report's lines are assembled from the separator and rate helpers.
 */
#include "common/transferreport.h"

#include <algorithm>
#include <cstdlib>

QString progressSeparator()
{
    return QString(61, QLatin1Char('-'));
}

QString progressLine(const QString &message)
{
    return message + QStringLiteral("    ");
}

QStringList sectionLines(bool listHasLines, const QString &section)
{
    QStringList lines;
    if (listHasLines)
        lines << progressSeparator() << QString();
    lines << section;
    return lines;
}

QDateTime transferClockNow()
{
    // UTC, so that a change to or from summer time does not enter the time taken.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

qint64 secondsTaken(const QDateTime &start, const QDateTime &end)
{
    return std::max<qint64>(0, start.secsTo(end));
}

QString transferRateText(qint32 totalData, qint64 seconds)
{
    // The rate is computed in exact integer steps. For 9 MB in 20 s, the numerator is 90 and 90 /
    // 20 gives 4 tenths with remainder 10. Twice the remainder equals 20, a tie, and 4 is even, so
    // the result stays "0.4". For 7 MB in 20 s, 70 / 20 gives 3 with the same tie, and 3 is odd,
    // so it becomes 4.
    const qint64 secs = seconds <= 0 ? 1 : seconds;
    // In whole tenths, exactly: a binary fraction would miss some halves (9 MB in 20 s is 0.45).
    const qint64 tenthsTimesSecs = qint64(totalData) * 10;
    qint64 tenths = tenthsTimesSecs / secs;
    const qint64 twiceRest = 2 * std::llabs(tenthsTimesSecs % secs);
    if (twiceRest > secs || (twiceRest == secs && tenths % 2 != 0))
        tenths += tenthsTimesSecs < 0 ? -1 : 1;

    // The sign is kept apart from the digits, so -5 tenths gives "0.5" and then "-0.5" rather than
    // losing its minus.
    const qint64 magnitude = std::llabs(tenths);
    QString text = QString::number(magnitude / 10);
    if (magnitude % 10 != 0)
        text += QLatin1Char('.') + QString::number(magnitude % 10);
    if (tenths < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QStringList transferReportLines(int totalFiles, qint32 totalData, qint64 seconds)
{
    return {
        progressSeparator(),
        QString(),
        QString(),
        QStringLiteral("-------------------[ Transfer Report ]-------------------"),
        QStringLiteral("Selected Songs: ") + QString::number(totalFiles),
        QStringLiteral("Data Transferred: ") + QString::number(totalData) + QStringLiteral(" MB"),
        QStringLiteral("Time Taken: ") + QString::number(seconds) + QStringLiteral(" secs."),
        QStringLiteral("Average Transfer Rate: ") + transferRateText(totalData, seconds) + QStringLiteral(" MB\\s"),
        progressSeparator(),
    };
}
