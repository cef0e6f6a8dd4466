#pragma once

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
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QTreeView;
namespace platform {
class RuntimeFailure;
}

// The main window: the library browser. It wires the window's events to the operations below;
// the rows, cells and sorting live in MusicListModel, the status figures in statusfigures.h.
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

    // View state.
    bool isPlaylistView = false;
    qint16 currentPlaylistIndex = -1;
    SidePanel sidePanel = SidePanel::None;
    qint16 sortColumn = 0;   // from 1; 0: not sorted since the rebuild
    QString sortDirection;   // "ASC", "DESC" or empty
    clsITunesDB *iTunesDB = nullptr;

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
    void deleteSelectedSongs();
    void iTunesDB_songDeleted(const QString &newStatus);

    // The parts of the window, for the tests and the benchmark.
    MusicListModel *model() const { return m_model; }
    QAbstractItemView *listView() const;  // the view shown now
    QTreeView *detailsView() const { return m_details; }
    QListView *iconView() const { return m_icons; }
    QListView *smallIconView() const { return m_list; }
    QItemSelectionModel *selectionModel() const;
    QString statusPanel(int panel) const;  // 1 to 4
    QAction *toolbarButton(const QString &key) const;
    QToolBar *toolbar() const { return m_toolbar; }
    QMenu *columnsMenu() const { return m_mnuMenuCols; }
    QAction *mnuCols(int k) const { return m_mnuCols.at(k); }
    QMenu *contextMenu() const { return m_mnuContext; }
    QAction *menuItem(const QString &name) const;  // mnuExit, mnuGoto, ... by name
    QLineEdit *searchBox(int box) const { return m_searchBoxes.at(box); }  // Title, Artist, Album, Genre
    QPushButton *cmdClear() const { return m_cmdClear; }
    QWidget *fraSearch() const { return m_fraSearch; }
    QWidget *fraMediaPlayer() const { return m_fraMediaPlayer; }
    QWidget *grdMusic() const;
    double columnWidth(int column) const;  // twips, 0-based

signals:
    // A failure that ends the program (the database could not be read again after an update).
    void programMustEnd(int exitCode);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ensureLoaded();
    void buildMenus();
    void buildToolbar();
    void buildSearchPanel();
    void buildViews();
    void layoutWindow();
    void applyToolbarState();
    void applyColumnWidths();
    void showView(QAbstractItemView *view);
    void runDeleteCommand();
    void columnMenuToggled(int k, bool checked);
    void searchBoxChanged();
    void clearFields();
    void openSelectedPlaylist();
    void goToLocation();
    void endProgramAfterFailure(const platform::RuntimeFailure &failure);
    void laterCommand(const char *command);
    void setBusy(bool busy);
    // An update of the iPod runs: the commands that update it are disabled meanwhile.
    void setUpdating(bool updating);
    QList<int> selectedRows() const;
    QList<qint32> songsOfRows(const QList<int> &rows) const;
    SearchFilter currentFilter() const;

    bool m_loaded = false;
    bool m_refused = false;
    bool m_runningFromShare = false;
    bool m_busy = false;
    bool m_updating = false;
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

    QToolBar *m_toolbar = nullptr;
    QHash<QString, QAction *> m_buttons;  // by lower-case key
    QMenu *m_viewMenu = nullptr;
    QMenu *m_mnuMenuCols = nullptr;
    QList<QAction *> m_mnuCols;
    QMenu *m_mnuContext = nullptr;
    QHash<QString, QAction *> m_menuItems;
    std::array<QLabel *, 4> m_panels{};

    QWidget *m_central = nullptr;
    QWidget *m_fraSearch = nullptr;
    QWidget *m_fraMediaPlayer = nullptr;
    QFrame *m_line1 = nullptr;
    QList<QLineEdit *> m_searchBoxes;
    QPushButton *m_cmdClear = nullptr;
};
