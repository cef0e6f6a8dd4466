#pragma once

#include "bench/fail.h"

#include <QDir>
#include <QFile>
#include <QString>

// What the benchmarks that update a copy of the big iPod share.

inline const QString kDatabase = QStringLiteral("/iPod_Control/iTunes/iTunesDB");

inline double ms(qint64 nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; }

// A fresh copy of the database folder (database and On-The-Go list) under `root`, with an empty
// music folder.
inline void copyDatabaseFolder(const QString &from, const QString &root)
{
    const QString itunes = QStringLiteral("/iPod_Control/iTunes");
    QDir().mkpath(root + itunes);
    QDir().mkpath(root + QStringLiteral("/iPod_Control/Music"));
    for (const QString &name : QDir(from + itunes).entryList(QDir::Files)) {
        if (!QFile::copy(from + itunes + QLatin1Char('/') + name, root + itunes + QLatin1Char('/') + name))
            fail(QStringLiteral("cannot copy %1 to %2").arg(name, root));
    }
}
