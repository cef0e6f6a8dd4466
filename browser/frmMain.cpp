#include "browser/frmMain.h"

#include "browser/columnshare.h"
#include "browser/frmAbout.h"
#include "browser/pictures.h"
#include "browser/statusfigures.h"
#include "browser/toolbarstate.h"
#include "platform/qt/twips.h"
#include "database/clsITunesDB.h"
#include "database/updateguard.h"
#include "platform/desktop.h"
#include "platform/drives.h"
#include "platform/ipodpath.h"
#include "platform/messagebox.h"
#include "platform/mounts.h"
#include "platform/runtimefailure.h"
#include "shell/config.h"
#include "shell/modMain.h"
#include "shell/productinfo.h"
#include "shell/startup.h"
#include "topc/frmProgress.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using platform::MessageIcon;

namespace {

// Captions end in the blanks that space the buttons out.
struct ToolbarButton {
    const char *caption;
    const char *key;
    const char *toolTip;
    bool toggle;
};
constexpr ToolbarButton kToolbarButtons[] = {
    {"Back   ", "back", "Return to previous screen", false},
    {"Forward  ", "forward", "Return to next screen", false},
    {"To PC   ", "ToPC", "Copy selected music to your computer", false},
    {"To iPod    ", "ToIPod", "Copy music onto your iPod", false},
    {"Delete   ", "delete", "Delete selected music from your iPod", false},
    {"Search   ", "search", "Search for music on your iPod", true},
    {"Media Player", "MediaPlayer", "Display currently playing music", true},
    {"View     ", "view", "Select a different view", false},
};

// A header newly added to the list has the list control's default width (more than 1 twip).
constexpr double kDefaultHeaderWidth = 1440;

const QStringList kPlaylistHeaders{QStringLiteral("Playlist title"), QStringLiteral("Number of songs"),
                                   QStringLiteral("Playlist length"), QStringLiteral("Playlist size")};

bool sameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The folder part of a database path (\iPod_Control\Music\F03\ABCD.mp3 gives \iPod_Control\Music\F03).
QString parentOfIPodPath(const QString &path)
{
    qsizetype cut = -1;
    for (QChar separator : {QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('/')})
        cut = std::max(cut, path.lastIndexOf(separator));
    return cut < 0 ? QString() : path.left(cut);
}

}  // namespace

frmMain::frmMain(QWidget *parent) : QMainWindow(parent), m_model(new MusicListModel(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString(productinfo::kCaptionPrefix));
    buildViews();
    buildSearchPanel();
    buildToolbar();
    buildMenus();

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(true);
    for (int panel = 0; panel < 4; ++panel) {
        m_panels[panel] = new QLabel(status);
        m_panels[panel]->setObjectName(QStringLiteral("Panel%1").arg(panel + 1));
        m_panels[panel]->setFrameShape(QFrame::StyledPanel);
        status->addWidget(m_panels[panel], panel == 0 ? 2 : 1);
    }
    setStatusBar(status);

    setMinimumSize(tw(4000), tw(4000));
    resize(tw(12840), tw(7425));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_fraSearch->hide();
    m_fraMediaPlayer->hide();
    m_line1->hide();
}

frmMain::~frmMain()
{
    if (currentITunesDB == iTunesDB)
        currentITunesDB = nullptr;
}

// ---- Building the window ----------------------------------------------------------------------

void frmMain::buildViews()
{
    m_central = new QWidget(this);
    setCentralWidget(m_central);
    m_stack = new QStackedWidget(m_central);
    m_stack->setObjectName(QStringLiteral("grdMusic"));

    m_details = new QTreeView(m_stack);
    m_details->setObjectName(QStringLiteral("grdMusicDetails"));
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setUniformRowHeights(true);
    m_details->setAllColumnsShowFocus(true);
    m_details->header()->setSectionsClickable(true);
    m_details->header()->setSortIndicatorShown(false);
    m_details->header()->setStretchLastSection(false);
    m_details->header()->setMinimumSectionSize(1);

    m_icons = new QListView(m_stack);
    m_icons->setObjectName(QStringLiteral("grdMusicIcons"));
    m_icons->setViewMode(QListView::IconMode);
    m_icons->setIconSize(QSize(48, 48));
    m_icons->setGridSize(QSize(110, 86));
    m_icons->setWordWrap(true);

    m_list = new QListView(m_stack);
    m_list->setObjectName(QStringLiteral("grdMusicList"));
    m_list->setViewMode(QListView::ListMode);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(true);
    m_list->setIconSize(QSize(16, 16));
    m_list->setSpacing(2);

    // These two modes only ever show the playlists, so each label may take the room it needs.
    for (QListView *view : {m_icons, m_list}) {
        view->setMovement(QListView::Static);
        view->setResizeMode(QListView::Adjust);
    }
    for (QAbstractItemView *view : std::initializer_list<QAbstractItemView *>{m_details, m_icons, m_list}) {
        view->setModel(m_model);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { listActivated(); });
        m_stack->addWidget(view);
    }
    // One selection and one selected item, whichever mode shows them.
    m_selection = m_details->selectionModel();
    m_icons->setSelectionModel(m_selection);
    m_list->setSelectionModel(m_selection);

    connect(m_details->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { columnHeaderClick(section + 1); });
    connect(m_details->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // A width the user drags by hand lasts until the next share.
        if (!m_applyingWidths && section < m_columnWidths.size())
            m_columnWidths[section] = size * 15.0;
    });
    m_stack->setCurrentWidget(m_details);
}

void frmMain::buildSearchPanel()
{
    m_line1 = new QFrame(m_central);
    m_line1->setObjectName(QStringLiteral("Line1"));
    m_line1->setFrameShape(QFrame::HLine);
    m_line1->setFrameShadow(QFrame::Sunken);

    m_fraSearch = new QWidget(m_central);
    m_fraSearch->setObjectName(QStringLiteral("fraSearch"));
    auto *picture = new QLabel(m_fraSearch);
    picture->setPixmap(pictures::searchPanel());
    picture->setGeometry(tw(120), tw(240), tw(960), tw(960));
    auto *heading = new QLabel(QStringLiteral("Search"), m_fraSearch);
    QFont headingFont(QStringLiteral("Verdana"));
    headingFont.setPointSize(18);
    heading->setFont(headingFont);
    heading->setStyleSheet(QStringLiteral("color: #0000ff"));
    heading->setGeometry(tw(1200), tw(480), tw(1300), tw(600));
    auto *line = new QFrame(m_fraSearch);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(tw(120), tw(1310), tw(2280), 3);

    const char *captions[] = {"Title", "Artist", "Album", "Genre"};
    const char *names[] = {"txtTitle", "txtArtist", "txtAlbum", "txtGenre"};
    for (int box = 0; box < 4; ++box) {
        auto *label = new QLabel(QString::fromLatin1(captions[box]), m_fraSearch);
        label->setFont(tahoma(true));
        label->setGeometry(tw(120), tw(1680 + box * 840), tw(2295), tw(240));
        auto *edit = new QLineEdit(m_fraSearch);
        edit->setObjectName(QString::fromLatin1(names[box]));
        edit->setFont(tahoma());
        edit->setGeometry(tw(120), tw(1920 + box * 840), tw(2295), std::max(tw(285), 21));
        connect(edit, &QLineEdit::textChanged, this, [this] { searchBoxChanged(); });
        m_searchBoxes << edit;
    }
    m_cmdClear = new QPushButton(QStringLiteral("Clear Fields"), m_fraSearch);
    m_cmdClear->setObjectName(QStringLiteral("cmdClear"));
    m_cmdClear->setFont(tahoma());
    m_cmdClear->setGeometry(tw(480), tw(5040), tw(1455), tw(375));
    connect(m_cmdClear, &QPushButton::clicked, this, [this] { clearFields(); });

    // The player's controls are added by the playback work; the panel already takes its place.
    m_fraMediaPlayer = new QWidget(m_central);
    m_fraMediaPlayer->setObjectName(QStringLiteral("fraMediaPlayer"));
}

void frmMain::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Toolbar1"));
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);

    for (const ToolbarButton &button : kToolbarButtons) {
        const QString key = QString::fromLatin1(button.key);
        auto *action = new QAction(pictures::toolbar(key), QString::fromLatin1(button.caption), this);
        action->setObjectName(key);
        action->setToolTip(QString::fromLatin1(button.toolTip));
        action->setCheckable(button.toggle);
        connect(action, &QAction::triggered, this, [this, key] { toolbarButtonClick(key); });
        m_buttons.insert(key.toLower(), action);
        if (key == QLatin1String("view")) {
            m_viewMenu = new QMenu(this);
            m_viewMenu->setObjectName(QStringLiteral("viewMenu"));
            const std::pair<const char *, const char *> items[] = {
                {"Icon View", "icon"}, {"List View", "list"}, {"Details View", "columns"}};
            for (const auto &[caption, itemKey] : items) {
                QAction *item = m_viewMenu->addAction(QString::fromLatin1(caption));
                const QString k = QString::fromLatin1(itemKey);
                item->setObjectName(k);
                connect(item, &QAction::triggered, this, [this, k] { viewMenuClick(k); });
            }
            auto *toolButton = new QToolButton(m_toolbar);
            toolButton->setDefaultAction(action);
            toolButton->setMenu(m_viewMenu);
            toolButton->setPopupMode(QToolButton::MenuButtonPopup);
            toolButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            toolButton->setIconSize(QSize(32, 32));
            m_toolbar->addWidget(toolButton);
        } else {
            m_toolbar->addAction(action);
        }
    }
}

void frmMain::buildMenus()
{
    auto item = [this](QMenu *menu, const QString &caption, const QString &name) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        m_menuItems.insert(name, action);
        return action;
    };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    connect(item(file, QStringLiteral("&Exit"), QStringLiteral("mnuExit")), &QAction::triggered, this,
            [this] { close(); });

    m_mnuMenuCols = menuBar()->addMenu(QStringLiteral("&Columns"));
    m_mnuMenuCols->setObjectName(QStringLiteral("mnuMenuCols"));
    for (int k = 0; k < kSongColumnCount; ++k) {
        QAction *column = m_mnuMenuCols->addAction(songColumnCaptions().at(k));
        column->setObjectName(QStringLiteral("mnuCols(%1)").arg(k));
        column->setCheckable(true);
        connect(column, &QAction::triggered, this, [this, k](bool checked) { columnMenuToggled(k, checked); });
        m_mnuCols << column;
    }

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    connect(item(tools, QStringLiteral("&Options..."), QStringLiteral("mnuOptions")), &QAction::triggered, this,
            [this] { laterCommand("Options"); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(item(help, QStringLiteral("About..."), QStringLiteral("mnuAbout")), &QAction::triggered, this, [this] {
        frmAbout about(this);
        about.exec();
    });
    const auto openWebsite = [] { platform::desktop().open(QString(productinfo::kWebsite)); };
    connect(item(help, QStringLiteral("Make donation =)"), QStringLiteral("mnuDonate")), &QAction::triggered, this,
            openWebsite);
    connect(item(help, QStringLiteral("&Tarvex Website"), QStringLiteral("mnuGoWebsite")), &QAction::triggered, this,
            openWebsite);

    m_mnuContext = new QMenu(this);
    m_mnuContext->setObjectName(QStringLiteral("mnuContext"));
    connect(item(m_mnuContext, QStringLiteral("Transfer..."), QStringLiteral("mnuTransfer")), &QAction::triggered,
            this, [this] { laterCommand("Transfer"); });
    connect(item(m_mnuContext, QStringLiteral("Open"), QStringLiteral("mnuPlaylistOpen")), &QAction::triggered, this,
            [this] { openSelectedPlaylist(); });
    connect(item(m_mnuContext, QStringLiteral("Play"), QStringLiteral("mnuPlay")), &QAction::triggered, this,
            [this] { laterCommand("Play"); });
    connect(item(m_mnuContext, QStringLiteral("Create Winamp-type playlist"), QStringLiteral("mnuCreatePlaylist")),
            &QAction::triggered, this, [this] { laterCommand("M3U export"); });
    connect(item(m_mnuContext, QStringLiteral("Go to location..."), QStringLiteral("mnuGoto")), &QAction::triggered,
            this, [this] { goToLocation(); });
}

// The commands whose work arrives with the transfer, copy-to-iPod, playback, export and options
// windows: their buttons and menu items are in place and do nothing until those are wired here.
void frmMain::laterCommand(const char *command)
{
    Q_UNUSED(command);
}

// ---- Start-up and shutdown --------------------------------------------------------------------

bool frmMain::beginITunesDBParse()
{
    iTunesDB = new clsITunesDB(getIPodRoot(true), this);
    currentITunesDB = iTunesDB;
    m_model->setDatabase(iTunesDB);
    connect(iTunesDB, &clsITunesDB::songDeleted, this, &frmMain::iTunesDB_songDeleted);
    connect(iTunesDB, &clsITunesDB::databaseReread, this, &frmMain::refreshCurrentView);
    if (!readDatabaseAtStartup(*iTunesDB))
        return false;
    displayPlaylists();
    setBusy(false);
    return !m_refused;
}

// The window's load step, on its first use.
bool frmMain::ensureLoaded()
{
    if (m_loaded)
        return !m_refused;
    m_loaded = true;
    currentPlaylistIndex = -1;
    loadConfig();
    for (int k = 0; k < kSongColumnCount; ++k)
        m_mnuCols[k]->setChecked(appSettings().shownColumns[k]);
    m_runningFromShare = runningFromShare();
    if (m_runningFromShare && !appSettings().allowRemoteAccess) {
        platform::showMessage(MessageIcon::Warning,
                              QStringLiteral("The owner of this iPod has disabled Tarvex filesharing!"));
        m_refused = true;
    }
    return !m_refused;
}

void frmMain::closeEvent(QCloseEvent *event)
{
    saveConfig();  // does nothing when running from a share
    if (m_splash)
        m_splash->close();
    event->accept();
}

// ---- Views ------------------------------------------------------------------------------------

void frmMain::setUpdating(bool updating)
{
    m_updating = updating;
    applyToolbarState();
}

void frmMain::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QAbstractItemView *frmMain::listView() const
{
    return qobject_cast<QAbstractItemView *>(m_stack->currentWidget());
}

QWidget *frmMain::grdMusic() const
{
    return m_stack;
}

QItemSelectionModel *frmMain::selectionModel() const
{
    return m_selection;
}

void frmMain::showView(QAbstractItemView *view)
{
    m_stack->setCurrentWidget(view);
}

void frmMain::displayPlaylists()
{
    if (!ensureLoaded() || !iTunesDB)
        return;
    setWindowTitle(QString(productinfo::kCaptionPrefix) + QStringLiteral(" - Playlists"));
    setBusy(true);
    QCoreApplication::processEvents();

    clearMusicGrid();
    clearStatusBar();
    const QString mode = appSettings().playListsView;
    const bool icon = sameText(mode, "icon");
    const bool list = sameText(mode, "list");
    if (!icon && !list)
        setGridColumns(QStringLiteral("Playlists"));
    m_model->setLargePictures(icon);
    m_model->setPlaylistCellsFilled(sameText(mode, "columns"));
    showView(icon ? static_cast<QAbstractItemView *>(m_icons) : list ? m_list : static_cast<QAbstractItemView *>(m_details));

    m_model->startRows(MusicListModel::Content::Playlists);
    for (qint32 index = 0; index < iTunesDB->nbrIPodPlaylists; ++index)
        m_model->appendRow(index);
    m_model->finishRows();
    if (m_model->rowCount() > 0)
        m_selection->setCurrentIndex(m_model->index(0, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    isPlaylistView = true;
    activateSearch(false);
    showMediaPlayer(false);
    applyToolbarState();
    refreshStatusBar();
}

void frmMain::displayPlaylistSongs(qint32 index)
{
    if (!ensureLoaded() || !iTunesDB || index < 0 || index >= iTunesDB->nbrIPodPlaylists)
        return;
    const clsPlaylist &playlist = iTunesDB->getPlaylist(index);
    setWindowTitle(QString(productinfo::kCaptionPrefix) + QStringLiteral(" - ") + playlist.Title);
    setBusy(true);
    QCoreApplication::processEvents();

    clearStatusBar();
    clearMusicGrid();
    isPlaylistView = false;
    setGridColumns(QStringLiteral("Songs"));
    showView(m_details);
    sortColumn = 0;
    sortDirection.clear();

    // The filter is read once for the whole list; the boxes cannot change while it is built.
    m_filter = SearchMatcher(currentFilter());
    m_model->startRows(MusicListModel::Content::Songs);
    for (qint32 song : playlist.songs)
        addSongRow(iTunesDB->getSong(song));
    m_model->finishRows();

    currentPlaylistIndex = static_cast<qint16>(index);
    sortColumn = 0;
    applyToolbarState();
    refreshStatusBar();
}

SearchFilter frmMain::currentFilter() const
{
    if (sidePanel != SidePanel::Search)
        return {};
    return {m_searchBoxes[0]->text(), m_searchBoxes[1]->text(), m_searchBoxes[2]->text(), m_searchBoxes[3]->text()};
}

void frmMain::addSongRow(const clsSong &song)
{
    if (sidePanel == SidePanel::Search && !m_filter.passes(song))
        return;
    m_model->appendRow(song.index);
}

void frmMain::clearMusicGrid()
{
    m_model->clearRows();
}

void frmMain::applyToolbarState()
{
    const ToolbarState state = toolbarStateFor(isPlaylistView, m_runningFromShare);
    m_buttons.value(QStringLiteral("view"))->setEnabled(state.view);
    m_buttons.value(QStringLiteral("search"))->setEnabled(state.search);
    m_buttons.value(QStringLiteral("mediaplayer"))->setEnabled(state.mediaPlayer);
    // While an update runs, no other command that updates the iPod can start.
    m_buttons.value(QStringLiteral("delete"))->setEnabled(state.remove && !m_updating);
    m_buttons.value(QStringLiteral("toipod"))->setEnabled(state.toIPod && !m_updating);
    m_mnuMenuCols->setEnabled(state.columnsMenu);
    m_mnuMenuCols->menuAction()->setEnabled(state.columnsMenu);
}

// ---- Columns ----------------------------------------------------------------------------------

void frmMain::setGridColumns(const QString &mode)
{
    QStringList headers;
    m_columnWidths.clear();
    if (mode.compare(QLatin1String("Songs"), Qt::CaseInsensitive) == 0) {
        headers = songColumnCaptions();
        headers << QStringLiteral("Index");
        m_columnWidths = QList<double>(headers.size(), kDefaultHeaderWidth);
        for (int k = 0; k < kSongColumnCount; ++k)
            if (!m_mnuCols[k]->isChecked())
                m_columnWidths[k] = 0;
        m_columnWidths[MusicListModel::kIndexColumn] = 0;
    } else if (mode.compare(QLatin1String("Playlists"), Qt::CaseInsensitive) == 0) {
        headers = kPlaylistHeaders;
        m_columnWidths = QList<double>(headers.size(), kDefaultHeaderWidth);
    }
    m_model->setHeaders(headers);
    applyColumnWidths();
    resizeColumns();
}

int frmMain::getNbrVisibleColumns() const
{
    return countVisibleColumns(m_columnWidths);
}

double frmMain::columnWidth(int column) const
{
    return column < m_columnWidths.size() ? m_columnWidths[column] : 0;
}

void frmMain::resizeColumns()
{
    QList<int> percentages;
    for (qint16 percentage : appSettings().columnWidths)
        percentages << percentage;
    m_columnWidths = shareColumnWidths(m_stack->width() * 15.0, m_columnWidths, isPlaylistView, percentages);
    applyColumnWidths();
}

void frmMain::applyColumnWidths()
{
    m_applyingWidths = true;
    for (int column = 0; column < m_columnWidths.size(); ++column) {
        const double width = m_columnWidths[column];
        m_details->setColumnHidden(column, width <= 1);
        if (width > 1)
            m_details->setColumnWidth(column, std::max(1, static_cast<int>(std::lround(width / 15.0))));
    }
    m_applyingWidths = false;
}

void frmMain::columnMenuToggled(int k, bool checked)
{
    appSettings().shownColumns[k] = checked;
    if (isPlaylistView || k >= m_columnWidths.size())
        return;
    m_columnWidths[k] = checked ? 2 : 0;
    resizeColumns();
}

// ---- Sorting ----------------------------------------------------------------------------------

void frmMain::columnHeaderClick(int column)
{
    if (isPlaylistView || column < 1 || column > m_model->headers().size())
        return;
    Qt::SortOrder order = Qt::AscendingOrder;
    if (column == sortColumn && sortDirection.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0) {
        order = Qt::DescendingOrder;
        sortDirection = QStringLiteral("DESC");
    } else {
        sortDirection = QStringLiteral("ASC");
        sortColumn = static_cast<qint16>(column);
    }
    m_model->setSortPicture(column - 1, order);
    m_model->sortRows(column - 1, order);
    const QModelIndex current = m_selection->currentIndex();
    if (current.isValid())
        listView()->scrollTo(current);
}

// ---- Selection and status bar -----------------------------------------------------------------

QList<int> frmMain::selectedRows() const
{
    QList<int> rows;
    for (const QItemSelectionRange &range : m_selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QList<qint32> frmMain::songsOfRows(const QList<int> &rows) const
{
    QList<qint32> values;
    values.reserve(rows.size());
    for (int row : rows)
        values << m_model->rowValue(row);
    if (m_model->content() == MusicListModel::Content::Songs)
        return values;
    return songsOfPlaylists(*iTunesDB, values);
}

QList<qint32> frmMain::getSelectedPlayLists() const
{
    QList<qint32> playlists;
    for (int row : selectedRows())
        playlists << row;  // row n (from 0) of the playlist view is playlist n
    return playlists;
}

QList<qint32> frmMain::getSelectedSongList() const
{
    if (!iTunesDB)
        return {};
    return songsOfRows(selectedRows());
}

QList<qint32> frmMain::getAllSongsInList() const
{
    if (!iTunesDB)
        return {};
    QList<int> rows(m_model->rowCount());
    std::iota(rows.begin(), rows.end(), 0);
    return songsOfRows(rows);
}

void frmMain::clearStatusBar()
{
    for (QLabel *panel : m_panels)
        panel->clear();
}

void frmMain::refreshStatusBar()
{
    if (!iTunesDB)
        return;
    StatusPanels texts;
    if (isPlaylistView) {
        texts = playlistStatus(*iTunesDB, getSelectedPlayLists());
    } else {
        const QList<qint32> songs = getSelectedSongList();
        if (songs.size() > 1) {
            setBusy(true);
            QCoreApplication::processEvents();
        }
        texts = songStatus(*iTunesDB, m_model->rowCount(), songs);
    }
    for (int panel = 0; panel < 4; ++panel)
        m_panels[panel]->setText(texts[panel]);
    setBusy(false);
    QCoreApplication::processEvents();
}

QString frmMain::statusPanel(int panel) const
{
    return m_panels.at(panel - 1)->text();
}

void frmMain::selectAllRows()
{
    const int rows = m_model->rowCount();
    const int lastColumn = m_model->columnCount() - 1;
    QItemSelection all;
    // The select-all key never selects "<All Songs>" together with the other playlists.
    const int first = isPlaylistView ? 1 : 0;
    if (rows > first)
        all.select(m_model->index(first, 0), m_model->index(rows - 1, lastColumn));
    m_selection->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    refreshStatusBar();
}

// ---- Side panels and layout ------------------------------------------------------------------

void frmMain::activateSearch(bool active)
{
    QAction *button = m_buttons.value(QStringLiteral("search"));
    if (active) {
        if (sidePanel == SidePanel::Player)
            showMediaPlayer(false);
        sidePanel = SidePanel::Search;
        button->setChecked(true);
    } else {
        sidePanel = SidePanel::None;
        button->setChecked(false);
        for (QLineEdit *box : m_searchBoxes)
            box->clear();
        if (!isPlaylistView)
            displayPlaylistSongs(currentPlaylistIndex);
    }
    m_line1->setVisible(active);
    m_fraSearch->setVisible(active);
    layoutWindow();
}

void frmMain::showMediaPlayer(bool visible)
{
    QAction *button = m_buttons.value(QStringLiteral("mediaplayer"));
    if (visible) {
        if (sidePanel == SidePanel::Search)
            activateSearch(false);
        sidePanel = SidePanel::Player;
        button->setChecked(true);
    } else {
        sidePanel = SidePanel::None;
        button->setChecked(false);
    }
    m_fraMediaPlayer->setGeometry(m_fraSearch->geometry());
    m_fraMediaPlayer->setVisible(visible);
    m_line1->setVisible(visible);
    layoutWindow();
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layoutWindow();
}

void frmMain::layoutWindow()
{
    if (isMinimized())
        return;
    // The toolbar, menu and status bar take their own heights here; the list fills the space
    // between them, beside the side panel.
    const int width = std::max(this->width(), tw(4000));
    const int left = tw(sidePanel != SidePanel::None ? 2500 : 20);
    const int height = m_central->height();
    m_line1->setGeometry(0, 0, tw(2500), 2);
    m_fraSearch->setGeometry(0, tw(50), tw(2500), std::max(0, height - tw(50)));
    m_fraMediaPlayer->setGeometry(m_fraSearch->geometry());
    m_stack->setGeometry(left, 0, std::max(0, width - left - tw(150)), height);
    resizeColumns();
}

void frmMain::searchBoxChanged()
{
    if (sidePanel == SidePanel::Search && currentPlaylistIndex >= 0)
        displayPlaylistSongs(currentPlaylistIndex);
}

void frmMain::clearFields()
{
    for (int box : {0, 2, 3, 1})  // Title, Album, Genre, Artist
        m_searchBoxes[box]->clear();
}

// ---- Commands ---------------------------------------------------------------------------------

QAction *frmMain::toolbarButton(const QString &key) const
{
    return m_buttons.value(key.toLower());
}

QAction *frmMain::menuItem(const QString &name) const
{
    return m_menuItems.value(name);
}

void frmMain::toolbarButtonClick(const QString &key)
{
    const QString k = key.toLower();
    if (k == QLatin1String("search")) {
        activateSearch(m_buttons.value(k)->isChecked());
    } else if (k == QLatin1String("back")) {
        if (!isPlaylistView)
            displayPlaylists();
    } else if (k == QLatin1String("forward")) {
        if (isPlaylistView && currentPlaylistIndex >= 0)
            displayPlaylistSongs(currentPlaylistIndex);
    } else if (k == QLatin1String("view")) {
        QString &mode = appSettings().playListsView;
        if (sameText(mode, "icon"))
            mode = QStringLiteral("list");
        else if (sameText(mode, "list"))
            mode = QStringLiteral("columns");
        else if (sameText(mode, "columns"))
            mode = QStringLiteral("icon");
        displayPlaylists();
    } else if (k == QLatin1String("topc")) {
        laterCommand("Transfer");
    } else if (k == QLatin1String("toipod")) {
        laterCommand("Copy to iPod");
    } else if (k == QLatin1String("mediaplayer")) {
        showMediaPlayer(m_buttons.value(k)->isChecked());
    } else if (k == QLatin1String("delete")) {
        runDeleteCommand();
    }
}

void frmMain::viewMenuClick(const QString &key)
{
    appSettings().playListsView = key;
    displayPlaylists();
}

void frmMain::listActivated()
{
    if (!m_selection->currentIndex().isValid())
        return;
    const AppSettings &settings = appSettings();
    const QString action = isPlaylistView ? settings.defaultPlaylistAction : settings.defaultSongAction;
    if (sameText(action, "play"))
        laterCommand("Play");
    else if (sameText(action, "transfer"))
        laterCommand("Transfer");
    else if (isPlaylistView)
        openSelectedPlaylist();
}

void frmMain::openSelectedPlaylist()
{
    const QModelIndex current = m_selection->currentIndex();
    if (isPlaylistView && current.isValid())
        displayPlaylistSongs(current.row());
}

bool frmMain::prepareContextMenu()
{
    QAction *open = m_menuItems.value(QStringLiteral("mnuPlaylistOpen"));
    QAction *goTo = m_menuItems.value(QStringLiteral("mnuGoto"));
    if (isPlaylistView) {
        if (getSelectedPlayLists().isEmpty())
            return false;
        goTo->setEnabled(false);
        open->setEnabled(true);
        return true;
    }
    const QList<qint32> songs = getSelectedSongList();
    if (songs.isEmpty())
        return false;
    open->setEnabled(false);
    const QModelIndex current = m_selection->currentIndex();
    if (songs.size() < 2 && current.isValid()) {
        // The folder of the selected item's song file, as a real folder below the iPod root.
        const QString folder = parentOfIPodPath(m_model->cellText(current.row(), 10));
        const QString root = getIPodRoot(false);
        const auto real = platform::resolveIPodPath(root, folder);
        goTo->setEnabled(true);
        goTo->setText(QStringLiteral("Go to ") + real.value_or(root + QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    } else {
        goTo->setEnabled(false);
    }
    return true;
}

void frmMain::goToLocation()
{
    platform::desktop().open(m_menuItems.value(QStringLiteral("mnuGoto"))->text().mid(6));
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    const bool onView = watched == m_details || watched == m_icons || watched == m_list;
    const bool onViewport =
        watched == m_details->viewport() || watched == m_icons->viewport() || watched == m_list->viewport();
    if (onView && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            selectAllRows();
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            displayPlaylists();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            listActivated();
            return true;
        }
    } else if (onView && event->type() == QEvent::KeyRelease) {
        refreshStatusBar();
    } else if (onViewport && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Let the view finish the click first, so the selection is the new one.
        QMetaObject::invokeMethod(this, [this, button = mouse->button(), global = mouse->globalPosition().toPoint()] {
            refreshStatusBar();
            if (button == Qt::RightButton && prepareContextMenu())
                m_mnuContext->popup(global);
        }, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::refreshCurrentView()
{
    if (isPlaylistView)
        displayPlaylists();
    else
        displayPlaylistSongs(currentPlaylistIndex);
}

// ---- Deleting songs ---------------------------------------------------------------------------

void frmMain::runDeleteCommand()
{
    if (!iTunesDB || m_updating)
        return;
    if (passesUpdateGuard(*iTunesDB, UpdateCommand::Delete))
        deleteSelectedSongs();
}

void frmMain::deleteSelectedSongs()
{
    QList<qint32> songs = getSelectedSongList();
    // Nothing selected: there is nothing to ask about, and the database stays untouched.
    if (songs.isEmpty())
        return;
    const qsizetype n = songs.size();
    if (platform::showMessage(MessageIcon::Question,
                              QStringLiteral("Are you sure you want to delete the %1 selected songs?").arg(n),
                              platform::MessageButtons::YesNo)
        != platform::MessageAnswer::Yes)
        return;

    IProgress &progress = progressWindow();
    progress.SetupVars(static_cast<qint32>(n + 4), QStringLiteral("Delete songs from iPod"));
    progress.AddNewSection(QStringLiteral("Deleting selected songs from iPod..."));
    bool removed = false;
    setUpdating(true);
    try {
        removed = iTunesDB->removeSongsFromIPod(songs);
        setUpdating(false);
    } catch (const platform::RuntimeFailure &failure) {
        setUpdating(false);
        frmProgress::instance()->close();
        endProgramAfterFailure(failure);
        return;
    }
    if (removed)
        progress.EndTransaction(0, 0, false);
    else
        frmProgress::instance()->close();
}

void frmMain::iTunesDB_songDeleted(const QString &newStatus)
{
    progressWindow().Increment(newStatus);
}

// The database could not be read again: told as a failed start-up read, and the program ends.
void frmMain::endProgramAfterFailure(const platform::RuntimeFailure &failure)
{
    QList<platform::DriveInfo> drives;
    if (failure.number() == platform::ErrorNumber::PathNotFound)
        drives = platform::listDrives(platform::readMountTable());
    handleStartupFailure(failure, drives);
    emit programMustEnd(1);
}
