#pragma once

#include "browser/commandcontrols.h"
#include "browser/maincommands.h"
#include "browser/musiclistmodel.h"
#include "browser/searchfilter.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>

class clsITunesDB;
struct clsSong;
class QAbstractItemView;
class QAction;
class QFrame;
class QItemSelectionModel;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QTreeView;
class SearchPanel;

// The main window: the library browser. It wires the window's events to the operations below;
// the rows, cells and sorting live in MusicListModel, the status figures in statusfigures.h. The
// commands whose work lies elsewhere (copying, exporting, playing, deleting, the options) leave it
// as signals; the program's start connects them.
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    enum class SidePanel { None, Search, Player };

    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // The start-up read and the first playlist view (which loads the window first). False when
    // the program must end: the read failed, or the owner does not allow use from a share.
    bool beginITunesDBParse();
    // The splash window, unloaded with this window.
    void setSplash(QWidget *splash) { m_splash = splash; }

    // View state, changed only by the window itself.
    bool isPlaylistView() const { return m_isPlaylistView; }
    qint16 currentPlaylistIndex() const { return m_currentPlaylistIndex; }
    SidePanel sidePanel() const { return m_sidePanel; }
    qint16 sortColumn() const { return m_sortColumn; }
    const QString &sortDirection() const { return m_sortDirection; }
    double columnWidth(int column) const;  // twips, 0-based; 0 when hidden
    // The row (from 0) of the list's current item, the one a double-click or Enter acts on; -1
    // when there is none.
    int currentRow() const;
    // What the window shows and has selected now, as the commands carry it.
    ViewSelection currentSelection() const;
    // The one database object of the run, created by beginITunesDBParse.
    clsITunesDB *iTunesDB() const { return m_iTunesDB; }

    void displayPlaylists();
    void displayPlaylistSongs(qint32 index);
    void addSongRow(const clsSong &song);
    void setGridColumns(const QString &mode);
    void resizeColumns();
    int getNbrVisibleColumns() const;
    void clearMusicGrid();
    void clearStatusBar();
    // The status refresh that follows a click, a key release, the select-all key and every rebuild.
    void refreshStatusBar();
    QList<qint32> getSelectedPlayLists() const;
    QList<qint32> getSelectedSongList() const;
    QList<qint32> getAllSongsInList() const;
    // The select-all key (Ctrl+A).
    void selectAllRows();
    void activateSearch(bool active);
    // Ctrl+F: opens the search panel (in the song view) and puts the cursor in its Title box.
    void focusSearch();
    void showMediaPlayer(bool visible);
    void refreshCurrentView();
    // A click on column header `column` (from 1).
    void columnHeaderClick(int column);
    // A click on the toolbar button with `key`, and on an item of the View button's menu.
    void toolbarButtonClick(const QString &key);
    void viewMenuClick(const QString &key);
    // Double-click on the list, or Enter in it.
    void listActivated();
    // Prepares the context menu for the selection; false (no menu) when nothing is selected.
    bool prepareContextMenu();

    // A command's controls are enabled only while something carries the command out; until then
    // they say so in their tool tips, and the double-click actions that name it do nothing.
    void setCommandAvailable(MainCommand command, bool available);
    bool isCommandAvailable(MainCommand command) const;
    // The player panel's controls, shown in fraMediaPlayer. The window takes ownership.
    void setMediaPlayerPanel(QWidget *panel);

signals:
    // The window's load step begins (the master volume is set up first).
    void loading();
    // The commands, given with what they act on at the moment they are given.
    void transferRequested(const ViewSelection &selection);
    void m3uExportRequested(const QList<qint32> &songs);
    void toIPodRequested();
    void playRequested(const QList<qint32> &songs);
    void optionsRequested();  // resizeColumns is due once the options are closed
    void deleteRequested(const QList<qint32> &songs);
    // F5: the iPod's database is to be read again (another program may have changed it).
    void readAgainRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ensureLoaded();
    void buildMenus();
    void buildToolbar();
    void buildSidePanels();
    void buildViews();
    void layoutWindow();
    void applyToolbarState();
    void applyColumnWidths();
    void showView(QAbstractItemView *view);
    QAbstractItemView *listView() const;  // the mode shown now
    void giveCommand(MainCommand command);
    void columnMenuToggled(int k, bool checked);
    void searchBoxChanged();
    void openSelectedPlaylist();
    void goToLocation();
    void setBusy(bool busy);
    QList<int> selectedRows() const;
    QList<qint32> songsOfRows(const QList<int> &rows) const;
    SearchFilter currentFilter() const;

    bool m_isPlaylistView = false;
    qint16 m_currentPlaylistIndex = -1;
    SidePanel m_sidePanel = SidePanel::None;
    qint16 m_sortColumn = 0;  // from 1; 0: not sorted since the rebuild
    QString m_sortDirection;  // "ASC", "DESC" or empty
    clsITunesDB *m_iTunesDB = nullptr;
    CommandControls m_commands;

    bool m_loaded = false;
    bool m_refused = false;
    bool m_runningFromShare = false;
    bool m_busy = false;
    bool m_applyingWidths = false;
    QPointer<QWidget> m_splash;
    SearchMatcher m_filter;

    MusicListModel *m_model;
    QStackedWidget *m_stack = nullptr;
    QTreeView *m_details = nullptr;
    QListView *m_icons = nullptr;
    QListView *m_list = nullptr;
    QItemSelectionModel *m_selection = nullptr;
    QList<double> m_columnWidths;  // twips; 0 hides the column

    QHash<QString, QAction *> m_buttons;  // by lower-case key
    QMenu *m_mnuMenuCols = nullptr;
    QList<QAction *> m_mnuCols;
    QMenu *m_mnuContext = nullptr;
    QHash<QString, QAction *> m_menuItems;
    std::array<QLabel *, 4> m_panels{};

    QWidget *m_central = nullptr;
    SearchPanel *m_fraSearch = nullptr;
    QWidget *m_fraMediaPlayer = nullptr;
    QFrame *m_line1 = nullptr;
};
