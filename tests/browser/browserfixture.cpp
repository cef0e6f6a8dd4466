#include "tests/browser/browserfixture.h"

#include "database/clsITunesDB.h"
#include "platform/programfolder.h"
#include "shell/modMain.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace browsertest {

namespace {

gpodpeer::PeerSong song(const char *title, const char *artist, const char *album, const char *genre, double mb,
                        int seconds, int track, const char *file)
{
    gpodpeer::PeerSong s;
    s.title = QString::fromUtf8(title);
    s.artist = QString::fromUtf8(artist);
    s.album = QString::fromUtf8(album);
    s.genre = QString::fromUtf8(genre);
    s.filetype = QStringLiteral("MPEG audio file");
    s.ipodPath = QStringLiteral(":iPod_Control:Music:F0%1").arg(QString::fromLatin1(file));
    s.sizeBytes = static_cast<quint32>(mb * 1048576);
    s.lengthMs = seconds * 1000;
    s.trackNr = track;
    s.bitrate = 128;
    return s;
}

}  // namespace

SmallIPod::SmallIPod()
{
    m_db.songs = {
        song("Love Song", "The Beatles", "Help", "Rock", 1.5, 200, 7, "1:LOVE.mp3"),
        song("Hello", "Beat Happening", "Jamboree", "Indie Rock", 1.5, 100, 12, "2:HELO.mp3"),
        song("lovely day", "Bill Withers", "Menagerie", "Soul", 0.5, 60, 123, "3:LDAY.mp3"),
        song("Glove Box", "Zed", "Zzz", "rock", 0.5, 30, 0, "3:GLOV.mp3"),
        song("Sizes", "abba", "Arrival", "Pop", 3.4, 10, 1, "4:SIZE.mp3"),
        song("Four", "Cher", "Believe", "Dance", 4.0, 5, 2, "5:FOUR.mp3"),
    };
    m_db.playlists = {{QStringLiteral("Pair"), false, false, {0, 1}},
                      {QStringLiteral("Halves"), false, false, {2, 3}},
                      {QStringLiteral("Triple"), false, false, {4, 4, 4}},
                      {QStringLiteral("Empty"), false, false, {}}};
    QString error;
    EXPECT_TRUE(gpodpeer::writeDatabase(root(), m_db, {}, &error)) << error.toStdString();
    for (int i = 0; i < m_db.songs.size(); ++i)
        testutil::writeFile(songFile(i), QByteArray("ID3 not really audio"));
    QDir(root()).mkpath(QStringLiteral("Tarvex"));
}

QString SmallIPod::songFile(int song) const
{
    return root() + QString(m_db.songs.at(song).ipodPath).replace(QLatin1Char(':'), QLatin1Char('/'));
}

void SmallIPod::writeSettings(const QString &lines) const
{
    testutil::writeFile(programFolder() + QStringLiteral("/tarvex.ini"), (QStringLiteral("[General]\n") + lines).toUtf8());
}

ProgramOn::ProgramOn(const QString &programFolder)
{
    platform::setProgramFolder(programFolder);
    setIPodRoot(QString());  // derived again from the program's folder
}

ProgramOn::~ProgramOn()
{
    platform::setProgramFolder(QString());
    setIPodRoot(QString());
    setRunningFromShareOverride(std::nullopt);
}

StartedWindow::StartedWindow(const QString &settings, const std::function<void(frmMain &)> &beforeStart)
{
    if (!settings.isEmpty())
        ipod.writeSettings(settings);
    program = std::make_unique<ProgramOn>(ipod.programFolder());
    window = std::make_unique<frmMain>();
    if (beforeStart)
        beforeStart(*window);
    started = window->beginITunesDBParse();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

int StartedWindow::playlistRow(const QString &title) const
{
    for (qint32 i = 0; i < window->iTunesDB->nbrIPodPlaylists; ++i)
        if (window->iTunesDB->getPlaylist(i).Title == title)
            return i;
    return -1;
}

void StartedWindow::openPlaylist(const QString &title)
{
    const int row = playlistRow(title);
    ASSERT_GE(row, 0) << title.toStdString();
    window->displayPlaylistSongs(row);
}

}  // namespace browsertest
