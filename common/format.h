#pragma once

#include <QString>

// How the program writes times and sizes, the same in every window, the command line and the
// database's own length texts.

// Seconds as hh:mm:ss, each field at least two digits: 245 gives 00:04:05, 100 hours 100:00:00.
QString formatHMS(qint64 secs);

// A size in megabytes held to one decimal, in its shortest decimal form: 3.4, 4, 0.
QString formatMegabytes(double megabytes);

// Seconds as m:ss within the hour, the hours dropped: 65 gives 1:05, 3725 gives 2:05.
QString formatMinSec(qint64 secs);
