/*
 * Formats seconds as clock texts and megabytes as short decimals for display.
 */
#include "common/format.h"

#include <cmath>

QString formatHMS(qint64 secs)
{
    const qint64 hours = secs / 3600;
    const qint64 minutes = (secs % 3600) / 60;
    const qint64 seconds = secs % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

QString formatMegabytes(double megabytes)
{
    // The value is rounded once to tenths. 3.44 gives 34 tenths, shown as "3.4"; 3.96 gives 40
    // tenths, shown as "4".
    const qint64 tenths = std::llround(megabytes * 10.0);
    if (tenths % 10 == 0)
        return QString::number(tenths / 10);
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(std::abs(tenths % 10));
}

QString formatMinSec(qint64 secs)
{
    return QStringLiteral("%1:%2").arg((secs % 3600) / 60).arg(secs % 60, 2, 10, QLatin1Char('0'));
}
