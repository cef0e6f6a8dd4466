/*
 * Builds a temporary iPod whose database is written through libgpod, with `count` songs and, when
 * `files` is not empty, the same bytes written as each song's file. The constructor parses that
 * database into a clsITunesDB and publishes it, with the iPod root, through the globals
 * `currentITunesDB` and `setIPodRoot`; the destructor withdraws both. FakeSongList resolves an
 * empty `list` against that database. songOfPath maps a song file's path back to its index, and
 * toneMp3 supplies file bytes for songs that must really play.
 */
#include "tests/playback/playbackfixture.h"

#include "shell/modMain.h"
#include "tools/gpodpeer/gpodpeer.h"
#include "tools/mp3maker/mp3maker.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace playbacktest {

PlaybackIPod::PlaybackIPod(int count, const QByteArray &files)
{
    gpodpeer::PeerDatabase peer;
    for (int i = 0; i < count; ++i) {
        gpodpeer::PeerSong song;
        song.title = QStringLiteral("Song %1").arg(i);
        song.artist = QStringLiteral("Artist %1").arg(i);
        song.album = QStringLiteral("Album %1").arg(i);
        song.filetype = QStringLiteral("MPEG audio file");
        song.ipodPath = QStringLiteral(":iPod_Control:Music:F00:S%1.mp3").arg(i);
        song.sizeBytes = static_cast<quint32>(files.size());
        song.lengthMs = (100 + i) * 1000;
        song.rating = static_cast<quint32>(i % 6) * 20;
        peer.songs << song;
        // With no bytes, no song has a file, while `sizeBytes` still records the size (zero).
        if (!files.isEmpty())
            testutil::writeFile(songFile(i), files);
    }
    QString error;
    // A database that fails to write fails the test, but construction goes on, so the parse below
    // still runs.
    if (!gpodpeer::writeDatabase(root(), peer, {}, &error))
        ADD_FAILURE() << error.toStdString();
    QDir().mkpath(root() + QStringLiteral("/iPod_Control/Music/F00"));
    setIPodRoot(root());
    m_db = std::make_unique<clsITunesDB>(root());
    m_db->parseDBFile();
    // Published only after the parse, so any code that reads the global sees every song.
    currentITunesDB = m_db.get();
}

PlaybackIPod::~PlaybackIPod()
{
    // The destructor body runs before `m_db` is destroyed, so the global is cleared before the
    // database it points at is freed.
    currentITunesDB = nullptr;
    setIPodRoot(QString());
}

QString PlaybackIPod::songFile(int song) const
{
    return root() + QStringLiteral("/iPod_Control/Music/F00/S%1.mp3").arg(song);
}

QList<qint32> FakeSongList::songsInList() const
{
    // An explicit list wins. A null database with no list gives the empty list.
    if (!list.isEmpty() || !m_db)
        return list;
    QList<qint32> all;
    for (qint32 i = 0; i < m_db->nbrIPodSongs; ++i)
        all << i;
    return all;
}

int songOfPath(const QString &path)
{
    // Anchored at the end: "…/F00/S7.mp3" gives 7, while "…/S7.mp3.bak" or "…/s7.mp3" gives -1.
    static const QRegularExpression name(QStringLiteral("/S(\\d+)\\.mp3$"));
    const QRegularExpressionMatch match = name.match(path);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QByteArray toneMp3(double seconds)
{
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("tone.mp3"));
    // On failure the result is empty, which PlaybackIPod takes as songs without files. The bytes
    // are read before `dir` is removed on return.
    if (!mp3maker::writeTone(mp3, seconds)) {
        ADD_FAILURE() << "sox or lame failed";
        return {};
    }
    return testutil::readFile(mp3);
}

}  // namespace playbacktest
