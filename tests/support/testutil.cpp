/*
 * Helpers for tests that work on files: a temporary iPod-like root, whole-file reads and writes,
 * and a sorted listing of a folder tree.
 */
#include "tests/support/testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace testutil {

TempIPod::TempIPod()
{
    // mkpath also creates iPod_Control, so each path needs only one call.
    QDir(m_dir.path()).mkpath(QStringLiteral("iPod_Control/iTunes"));
    QDir(m_dir.path()).mkpath(QStringLiteral("iPod_Control/Music"));
}

void TempIPod::writeDatabase(const QByteArray &bytes) const { writeFile(databasePath(), bytes); }

QByteArray TempIPod::readDatabase() const { return readFile(databasePath()); }

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are created first, so any path under a temporary root can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT_TRUE fails the current test and returns from this function without writing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array rather than a failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // QDir::Files lists files only, so folders never show up.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

}  // namespace testutil
