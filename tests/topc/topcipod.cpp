/*
 * Builds the TopcIPod fixture: a libgpod database of five songs and four playlists is written
 * under a temporary iPod root, a file of distinct content is written for each of the first four
 * songs, and the database is then parsed back through clsITunesDB. songFile turns a song's
 * colon-separated iPod path into the file path under the root, using the folder case on disk, and
 * songBytes gives the content written there, so tests can compare copies byte for byte.
 * playlistSlot finds a playlist's slot by title in the parsed table.
 */
#include "tests/topc/topcipod.h"

#include <QDir>

#include <gtest/gtest.h>

namespace topctest {

namespace {

// Builds one song; stars * 20 gives the database rating, e.g. 3 stars → 60.
gpodpeer::PeerSong song(const char *title, const char *artist, const char *album, int track, int stars, const char *path)
{
    gpodpeer::PeerSong s;
    s.title = QString::fromUtf8(title);
    s.artist = QString::fromUtf8(artist);
    s.album = QString::fromUtf8(album);
    s.genre = QStringLiteral("Rock");
    s.filetype = QStringLiteral("MPEG audio file");
    s.ipodPath = QString::fromUtf8(path);
    s.sizeBytes = 1572864;  // 1.5 MB as the database says; the files are smaller
    s.lengthMs = 60000;
    s.trackNr = track;
    s.rating = quint32(stars * 20);
    s.bitrate = 128;
    return s;
}

}  // namespace

TopcIPod::TopcIPod()
{
    m_peer.songs = {
        song("Hello", "  Beat  ", "Jamboree", 7, 3, ":iPod_Control:Music:F01:HELO.mp3"),
        song("AC/DC: Live?", "R*E*M", "Vol...3", 112, 5, ":iPod_Control:Music:F02:ACDC.mp3"),
        song("?", "", "", 0, 0, ":iPod_Control:Music:F03:QQQQ.mp3"),
        song("Tune", "Band", "Long", 5, 1, ":iPod_Control:Music:f04:tune.M4A"),
        song("Ghost", "Nobody", "Gone", 1, 0, ":iPod_Control:Music:F05:GONE.mp3"),
    };
    // Song 3 is marked AAC to match its .M4A file.
    m_peer.songs[3].filetype = QStringLiteral("AAC audio file");
    // Each playlist is a title, two flags and the indexes of its songs.
    m_peer.playlists = {{QStringLiteral("Road Trip"), false, false, {0, 3}},
                        {QStringLiteral("../x"), false, false, {1}},
                        {QStringLiteral("Rock/Pop"), false, false, {0}},
                        {QStringLiteral("Empty"), false, false, {}}};
    QString error;
    EXPECT_TRUE(gpodpeer::writeDatabase(root(), m_peer, {}, &error)) << error.toStdString();
    // Only songs 0 to 3 get a file, so song 4 is missing on the iPod.
    for (int i = 0; i < 4; ++i) {
        // The iPod's folders in their own case; the database names them in another (F04 vs f04).
        QDir(root()).mkpath(QFileInfo(songFile(i)).path());
        testutil::writeFile(songFile(i), songBytes(i));
    }
    // The database is parsed only after every file has been written.
    m_db = std::make_unique<clsITunesDB>(root());
    m_db->parseDBFile();
}

QString TopcIPod::songFile(int song) const
{
    // The path is copied before the colons are replaced, e.g. ":iPod_Control:Music:F01:HELO.mp3" →
    // root + "/iPod_Control/Music/F01/HELO.mp3".
    QString path = root() + QString(m_peer.songs.at(song).ipodPath).replace(QLatin1Char(':'), QLatin1Char('/'));
    // Only song 3's "f04" is rewritten, to the "F04" used on disk.
    return path.replace(QStringLiteral("/f04/"), QStringLiteral("/F04/"));
}

QByteArray TopcIPod::songBytes(int song) const
{
    // Different lengths and contents, one of them past a copy piece's size.
    QByteArray bytes = QByteArray("song ") + QByteArray::number(song) + ' ';
    // Song 1 gets 5 MiB + 17 bytes after its 7-byte prefix; the others get 1000 * (song + 1), e.g.
    // song 3: 7 + 4000 = 4007 bytes.
    bytes += QByteArray(song == 1 ? (5 << 20) + 17 : 1000 * (song + 1), char('a' + song));
    return bytes;
}

qint32 TopcIPod::playlistSlot(const QString &title)
{
    // Returns the first slot whose title matches.
    for (qint32 slot = 0; slot < m_db->nbrIPodPlaylists; ++slot) {
        if (m_db->getPlaylist(slot).Title == title)
            return slot;
    }
    return -1;
}

}  // namespace topctest
