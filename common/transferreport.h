#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The lines of the progress list and the transfer report, shared by the progress window and the
// command line, which shows the same lines.

// Between sections and around the report: 61 dashes.
QString progressSeparator();

// A step's line: the message and four spaces.
QString progressLine(const QString &message);

// The lines a new section adds: the separator and an empty line when the list holds any line
// already, then the section itself.
QStringList sectionLines(bool listHasLines, const QString &section);

// The clock of a transfer, to the whole second.
QDateTime transferClockNow();
// Whole seconds from `start` to `end`; never negative, even when the clock was set back in between.
qint64 secondsTaken(const QDateTime &start, const QDateTime &end);

// Megabytes per second to one decimal, a half going to the even digit, without a trailing zero
// ("4", "4.5"). A transfer of 0 seconds counts as 1 second.
QString transferRateText(qint32 totalData, qint64 seconds);

// The report that ends a transfer, from the separator before it to the separator after it.
QStringList transferReportLines(int totalFiles, qint32 totalData, qint64 seconds);
