#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testutil {

// A fresh temporary folder laid out like an iPod's root: iPod_Control/iTunes and iPod_Control/Music.
class TempIPod {
public:
    TempIPod();
    QString root() const { return m_dir.path(); }
    QString itunesFolder() const { return m_dir.path() + QStringLiteral("/iPod_Control/iTunes"); }
    QString databasePath() const { return itunesFolder() + QStringLiteral("/iTunesDB"); }
    void writeDatabase(const QByteArray &bytes) const;
    QByteArray readDatabase() const;

private:
    QTemporaryDir m_dir;
};

void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// Every file below `folder` (hidden ones too), relative to it, sorted.
QStringList filesBelow(const QString &folder);

}  // namespace testutil
