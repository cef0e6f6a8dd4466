/*
 * Two helpers for tag readers: milliseconds to whole seconds with halves going to even, and a
 * track number cut at its first slash.
 */
#include "toipod/mp3tagreader.h"

#include "common/rounding.h"

qint32 millisecondsToSeconds(qint64 milliseconds)
{
    return static_cast<qint32>(roundHalfEven(static_cast<double>(milliseconds) / 1000.0));
}

QString trackBeforeSlash(const QString &track)
{
    const qsizetype slash = track.indexOf(QLatin1Char('/'));
    const QString number = slash < 0 ? track : track.left(slash);
    return number.isEmpty() ? QStringLiteral("0") : number;
}
