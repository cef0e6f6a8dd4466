#pragma once

#include "app/maincontroller.h"
#include "browser/frmMain.h"
#include "platform/testing/recordingdesktop.h"
#include "platform/testing/scriptedmessagebox.h"
#include "tests/support/testutil.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QList>
#include <QString>

class QAbstractItemView;
class QAction;
class QItemSelectionModel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QToolBar;
class QTreeView;

#include <functional>
#include <memory>

namespace browsertest {

// Settings for the details view with the usual five columns, playlists that open and songs that
// play on a double click.
inline const QString kColumns =
    QStringLiteral("playListsView=columns\nSelectedColumns=Title,Artist,Album,Genre,Length,\n"
                   "ColumnWidths=150,100,100,100,50,100,60,100,100,100,\n"
                   "defaultPlaylistAction=view\ndefaultSongAction=play\n");

// A small iPod written by libgpod with songs whose sizes, lengths and tags the tests know:
//   0 "Love Song"  The Beatles     Help      Rock        1.5 MB  200 s  track 7
//   1 "Hello"      Beat Happening  Jamboree  Indie Rock  1.5 MB  100 s  track 12
//   2 "lovely day" Bill Withers    Menagerie Soul        0.5 MB   60 s  track 123
//   3 "Glove Box"  Zed             Zzz       rock        0.5 MB   30 s  no track
//   4 "Sizes"      abba            Arrival   Pop         3.4 MB   10 s  track 1
//   5 "Four"       Cher            Believe   Dance       4 MB      5 s  track 2
// and the playlists "Pair" (0, 1), "Halves" (2, 3), "Triple" (4 three times), "Empty".
// Each song has a real file below iPod_Control/Music.
class SmallIPod {
public:
    SmallIPod();
    QString root() const { return m_ipod.root(); }
    // The program "runs" from <root>/Tarvex, where tarvex.ini lies.
    QString programFolder() const { return root() + QStringLiteral("/Tarvex"); }
    void writeSettings(const QString &lines) const;
    QString songFile(int song) const;
    const gpodpeer::PeerDatabase &written() const { return m_db; }

private:
    testutil::TempIPod m_ipod;
    gpodpeer::PeerDatabase m_db;
};

// Points the program's folder at the iPod and undoes it afterwards.
class ProgramOn {
public:
    explicit ProgramOn(const QString &programFolder);
    ~ProgramOn();
};

// The main window started on the small iPod (the database read, the first playlist view) with
// the program's controller, and shown.
struct StartedWindow {
    // `beforeStart` runs on each new window before its start-up read (to connect to it).
    explicit StartedWindow(const QString &settings = QString(),
                           std::function<void(frmMain &)> beforeStart = {});
    SmallIPod ipod;
    std::unique_ptr<ProgramOn> program;
    platform::ScriptedMessageBox messages;
    platform::RecordingDesktop desktop;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<MainController> controller;
    bool started = false;
    std::function<void(frmMain &)> beforeStart;

    // A new window and controller, started again (not shown); returns `started`.
    bool restart();

    // Row of the playlist view that shows playlist `title`; -1 when none.
    int playlistRow(const QString &title) const;
    void openPlaylist(const QString &title);
};

// The window's parts, found by their names as a user's tool would.
MusicListModel *model(const frmMain &w);
QAbstractItemView *listView(const frmMain &w);  // the mode shown now
QWidget *grdMusic(const frmMain &w);
QTreeView *detailsView(const frmMain &w);
QListView *iconView(const frmMain &w);
QListView *smallIconView(const frmMain &w);
QItemSelectionModel *selectionModel(const frmMain &w);
// Selects exactly `rows` of the list shown, the first of them current, as a user's clicks would.
void selectRows(const frmMain &w, const QList<int> &rows);
QString statusPanel(const frmMain &w, int panel);  // 1 to 4
QToolBar *toolbar(const frmMain &w);
QAction *toolbarButton(const frmMain &w, const QString &key);
QMenu *columnsMenu(const frmMain &w);
QAction *mnuCols(const frmMain &w, int k);
QMenu *contextMenu(const frmMain &w);
QAction *menuItem(const frmMain &w, const QString &name);  // mnuExit, mnuGoto, ...
QLineEdit *searchBox(const frmMain &w, int box);           // Title, Artist, Album, Genre
QPushButton *cmdClear(const frmMain &w);
QWidget *fraSearch(const frmMain &w);
QWidget *fraMediaPlayer(const frmMain &w);

}  // namespace browsertest
