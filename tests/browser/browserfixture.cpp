/*
 * Builds the shared setup for the browser tests. SmallIPod writes a six-song, four-playlist
 * database through gpodpeer into a temporary iPod, puts a placeholder file behind each song, and
 * makes the Tarvex program folder. ProgramOn points the platform's program folder there and clears
 * it again on destruction. StartedWindow puts these together in a fixed order: settings on disk,
 * program folder set, window and controller created, start-up read begun, window shown. The free
 * functions look up the window's widgets and actions by object name; a missing name fails the
 * running test and yields null.
 */
#include "tests/browser/browserfixture.h"

#include "database/clsITunesDB.h"
#include "platform/programfolder.h"
#include "shell/modMain.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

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
    // The path uses colons as separators: file "1:LOVE.mp3" becomes
    // ":iPod_Control:Music:F01:LOVE.mp3".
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
    // The order here fixes the indices 0 to 5 that the playlists and every test use.
    m_db.songs = {
        song("Love Song", "The Beatles", "Help", "Rock", 1.5, 200, 7, "1:LOVE.mp3"),
        song("Hello", "Beat Happening", "Jamboree", "Indie Rock", 1.5, 100, 12, "2:HELO.mp3"),
        song("lovely day", "Bill Withers", "Menagerie", "Soul", 0.5, 60, 123, "3:LDAY.mp3"),
        song("Glove Box", "Zed", "Zzz", "rock", 0.5, 30, 0, "3:GLOV.mp3"),
        song("Sizes", "abba", "Arrival", "Pop", 3.4, 10, 1, "4:SIZE.mp3"),
        song("Four", "Cher", "Believe", "Dance", 4.0, 5, 2, "5:FOUR.mp3"),
    };
    // Playlist members are indices into songs: "Triple" holds song 4 three times and "Empty" holds
    // none.
    m_db.playlists = {{QStringLiteral("Pair"), false, false, {0, 1}},
                      {QStringLiteral("Halves"), false, false, {2, 3}},
                      {QStringLiteral("Triple"), false, false, {4, 4, 4}},
                      {QStringLiteral("Empty"), false, false, {}}};
    QString error;
    // A failed write is recorded with libgpod's error text, but construction goes on.
    EXPECT_TRUE(gpodpeer::writeDatabase(root(), m_db, {}, &error)) << error.toStdString();
    // The bytes are not audio; the tests only compare copies against them or check that they are
    // gone.
    for (int i = 0; i < m_db.songs.size(); ++i)
        testutil::writeFile(songFile(i), QByteArray("ID3 not really audio"));
    // Creates <root>/Tarvex so that writeSettings has a folder to write tarvex.ini into.
    QDir(root()).mkpath(QStringLiteral("Tarvex"));
}

QString SmallIPod::songFile(int song) const
{
    // Turns every colon into a slash: ":iPod_Control:Music:F01:LOVE.mp3" gives
    // <root>/iPod_Control/Music/F01/LOVE.mp3.
    return root() + QString(m_db.songs.at(song).ipodPath).replace(QLatin1Char(':'), QLatin1Char('/'));
}

void SmallIPod::writeSettings(const QString &lines) const
{
    // The caller's lines go below a [General] header and should each end in a newline, as kColumns
    // does.
    testutil::writeFile(programFolder() + QStringLiteral("/tarvex.ini"), (QStringLiteral("[General]\n") + lines).toUtf8());
}

ProgramOn::ProgramOn(const QString &programFolder)
{
    platform::setProgramFolder(programFolder);
    setIPodRoot(QString());  // derived again from the program's folder
}

ProgramOn::~ProgramOn()
{
    // Clears everything the constructor and the test may have set, so the next test starts from
    // the defaults.
    platform::setProgramFolder(QString());
    setIPodRoot(QString());
    setRunningFromShareOverride(std::nullopt);
}

// The SmallIPod member is built before this body runs, so its files exist before the settings are
// written and the window starts.
StartedWindow::StartedWindow(const QString &settings, std::function<void(frmMain &)> beforeStartHook)
    : beforeStart(std::move(beforeStartHook))
{
    if (!settings.isEmpty())
        ipod.writeSettings(settings);
    program = std::make_unique<ProgramOn>(ipod.programFolder());
    // The result of restart is not checked here; tests read `started` themselves.
    restart();
    window->show();
    // A window that never becomes exposed only records a failure.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

bool StartedWindow::restart()
{
    // The controller was built on the old window, so it is destroyed before the assignment below
    // replaces that window.
    controller.reset();
    window = std::make_unique<frmMain>();
    controller = std::make_unique<MainController>(*window);
    // The hook runs after the controller is attached and before the start-up read, so it sees
    // whatever that read emits.
    if (beforeStart)
        beforeStart(*window);
    started = window->beginITunesDBParse();
    return started;
}

int StartedWindow::playlistRow(const QString &title) const
{
    // Takes the database's playlist index as the row and returns the first playlist whose title
    // matches exactly.
    for (qint32 i = 0; i < window->iTunesDB()->nbrIPodPlaylists; ++i)
        if (window->iTunesDB()->getPlaylist(i).Title == title)
            return i;
    return -1;
}

void StartedWindow::openPlaylist(const QString &title)
{
    const int row = playlistRow(title);
    // When the title is missing, the test fails and this helper returns without opening anything.
    ASSERT_GE(row, 0) << title.toStdString();
    window->displayPlaylistSongs(row);
}

namespace {

// findChild searches all descendants by object name; on a miss the test fails and null is
// returned.
template <typename T>
T *part(const frmMain &w, const QString &name)
{
    T *found = w.findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

}  // namespace

MusicListModel *model(const frmMain &w)
{
    return qobject_cast<MusicListModel *>(detailsView(w)->model());  // the three modes share it
}

QWidget *grdMusic(const frmMain &w)
{
    return part<QStackedWidget>(w, QStringLiteral("grdMusic"));
}

QAbstractItemView *listView(const frmMain &w)
{
    // Whichever page of the stacked widget is current, cast to an item view.
    return qobject_cast<QAbstractItemView *>(part<QStackedWidget>(w, QStringLiteral("grdMusic"))->currentWidget());
}

QTreeView *detailsView(const frmMain &w)
{
    return part<QTreeView>(w, QStringLiteral("grdMusicDetails"));
}

QListView *iconView(const frmMain &w)
{
    return part<QListView>(w, QStringLiteral("grdMusicIcons"));
}

QListView *smallIconView(const frmMain &w)
{
    return part<QListView>(w, QStringLiteral("grdMusicList"));
}

QItemSelectionModel *selectionModel(const frmMain &w)
{
    return detailsView(w)->selectionModel();  // the three modes share it
}

// With {2, 0}, both rows are selected whole and row 2 becomes current. NoUpdate moves the current
// index without changing the selection. An empty list only clears the selection.
void selectRows(const frmMain &w, const QList<int> &rows)
{
    selectionModel(w)->clearSelection();
    for (int row : rows)
        selectionModel(w)->select(model(w)->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!rows.isEmpty())
        selectionModel(w)->setCurrentIndex(model(w)->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
}

QString statusPanel(const frmMain &w, int panel)
{
    // Panel 1 is looked up as "Panel1".
    return part<QLabel>(w, QStringLiteral("Panel%1").arg(panel))->text();
}

QToolBar *toolbar(const frmMain &w)
{
    return part<QToolBar>(w, QStringLiteral("Toolbar1"));
}

QAction *toolbarButton(const frmMain &w, const QString &key)
{
    return part<QAction>(w, key);
}

QMenu *columnsMenu(const frmMain &w)
{
    return part<QMenu>(w, QStringLiteral("mnuMenuCols"));
}

QAction *mnuCols(const frmMain &w, int k)
{
    // k = 3 looks up the action named "mnuCols(3)".
    return part<QAction>(w, QStringLiteral("mnuCols(%1)").arg(k));
}

QMenu *contextMenu(const frmMain &w)
{
    return part<QMenu>(w, QStringLiteral("mnuContext"));
}

QAction *menuItem(const frmMain &w, const QString &name)
{
    return part<QAction>(w, name);
}

QLineEdit *searchBox(const frmMain &w, int box)
{
    // The box picks a name by its position, so 1 gives txtArtist.
    const char *names[] = {"txtTitle", "txtArtist", "txtAlbum", "txtGenre"};
    return part<QLineEdit>(w, QString::fromLatin1(names[box]));
}

QPushButton *cmdClear(const frmMain &w)
{
    return part<QPushButton>(w, QStringLiteral("cmdClear"));
}

QWidget *fraSearch(const frmMain &w)
{
    return part<QWidget>(w, QStringLiteral("fraSearch"));
}

QWidget *fraMediaPlayer(const frmMain &w)
{
    return part<QWidget>(w, QStringLiteral("fraMediaPlayer"));
}

}  // namespace browsertest
