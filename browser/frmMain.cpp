/*
 * The main window stacks three views (details tree, icons, list) over one MusicListModel and one
 * shared selection, beside search and media-player side panels, under a toolbar and menus and
 * above a four-panel status bar. Once beginITunesDBParse has read the database, it switches
 * between the playlists view and the songs of one playlist, filling the model row by row, sharing
 * column widths on each layout, sorting on header clicks and refreshing the status panels after
 * key and mouse events caught in eventFilter. Commands such as transfer, play and delete are only
 * emitted as signals by giveCommand, once setCommandAvailable has made them available.
 * m_isPlaylistView, m_currentPlaylistIndex and m_sidePanel are the state most methods read.
 */
#include "browser/frmMain.h"

#include "browser/columnshare.h"
#include "browser/frmAbout.h"
#include "browser/maintoolbar.h"
#include "browser/searchpanel.h"
#include "browser/statusfigures.h"
#include "browser/toolbarstate.h"
#include "common/productinfo.h"
#include "database/clsITunesDB.h"
#include "platform/desktop.h"
#include "platform/ipodpath.h"
#include "platform/messagebox.h"
#include "shell/config.h"
#include "shell/modMain.h"
#include "shell/startup.h"
#include "ui/pictures.h"
#include "ui/presentresult.h"
#include "ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

using platform::MessageIcon;

namespace {

// The toolbar buttons that give a command carried out elsewhere.
std::optional<MainCommand> commandOfButton(const QString &key)
{
    // Keys are compared as written here, unlike toolbarButtonClick, which lowers them first.
    if (key == QLatin1String("ToPC"))
        return MainCommand::Transfer;
    if (key == QLatin1String("ToIPod"))
        return MainCommand::ToIPod;
    if (key == QLatin1String("delete"))
        return MainCommand::Delete;
    return std::nullopt;
}

// A header newly added to the list has the list control's default width (more than 1 twip).
constexpr double kDefaultHeaderWidth = 1440;

// The header captions setGridColumns gives the playlists view when it shows columns.
const QStringList kPlaylistHeaders{QStringLiteral("Playlist title"), QStringLiteral("Number of songs"),
                                   QStringLiteral("Playlist length"), QStringLiteral("Playlist size")};

// A case-insensitive match against an ASCII literal, used for the view-mode and default-action
// settings.
bool sameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The folder part of a database path (\iPod_Control\Music\F03\ABCD.mp3 gives \iPod_Control\Music\F03).
QString parentOfIPodPath(const QString &path)
{
    // The last separator of any of the three kinds wins, so "F03/x:ABCD.mp3" cuts at the colon; a
    // path with none gives an empty string.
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
    setWindowIcon(pictures::program());
    buildViews();
    buildSidePanels();
    buildToolbar();
    buildMenus();

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(true);
    // The first panel gets stretch 2 and the other three stretch 1, so it takes twice their share
    // of spare room.
    for (int panel = 0; panel < 4; ++panel) {
        m_panels[panel] = new QLabel(status);
        m_panels[panel]->setObjectName(QStringLiteral("Panel%1").arg(panel + 1));
        m_panels[panel]->setFrameShape(QFrame::StyledPanel);
        status->addWidget(m_panels[panel], panel == 0 ? 2 : 1);
    }
    setStatusBar(status);

    setMinimumSize(tw(4000), tw(4000));
    resize(tw(12840), tw(7425));
    // Centres the window on the primary screen's free area when a primary screen exists.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Both side panels and their dividing line start hidden; activateSearch and showMediaPlayer
    // show them later.
    m_fraSearch->hide();
    m_fraMediaPlayer->hide();
    m_line1->hide();
    // Nothing carries out a command until the program's start connects it.
    m_commands.apply(toolbarStateFor(m_isPlaylistView, m_runningFromShare));
}

frmMain::~frmMain()
{
    // Clears the shared pointer only while it still points at this window's database, so a
    // database set there since is left alone.
    if (currentITunesDB == m_iTunesDB)
        currentITunesDB = nullptr;
}

// ---- Building the window ----------------------------------------------------------------------

void frmMain::buildViews()
{
    // The central widget has no layout; layoutWindow places the stack and the side panels by hand.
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
    // A 1-pixel minimum lets a narrow share be applied as computed instead of being widened.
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
    // All three views show the same model, and this window filters their key events and their
    // viewports' mouse releases in eventFilter.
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
    // Because the selection model is shared, switching modes in showView keeps both the selection
    // and the current row.
    m_icons->setSelectionModel(m_selection);
    m_list->setSelectionModel(m_selection);

    // Header sections count from 0, while columnHeaderClick takes columns counted from 1.
    connect(m_details->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { columnHeaderClick(section + 1); });
    // Pixels are turned back into twips at 15 per pixel. m_applyingWidths keeps the window's own
    // setColumnWidth calls from being stored here.
    connect(m_details->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // A width the user drags by hand lasts until the next share.
        if (!m_applyingWidths && section < m_columnWidths.size())
            m_columnWidths[section] = size * 15.0;
    });
    m_stack->setCurrentWidget(m_details);
}

void frmMain::buildSidePanels()
{
    m_line1 = new QFrame(m_central);
    m_line1->setObjectName(QStringLiteral("Line1"));
    m_line1->setFrameShape(QFrame::HLine);
    m_line1->setFrameShadow(QFrame::Sunken);

    m_fraSearch = new SearchPanel(m_central);
    // Each change of the search boxes lists the current playlist's songs again through the new
    // filter.
    connect(m_fraSearch, &SearchPanel::filterChanged, this, [this] { searchBoxChanged(); });

    // The player's controls come from the playback work (setMediaPlayerPanel); the panel already
    // takes its place.
    m_fraMediaPlayer = new QWidget(m_central);
    m_fraMediaPlayer->setObjectName(QStringLiteral("fraMediaPlayer"));
}

void frmMain::buildToolbar()
{
    const MainToolbar toolbar = buildMainToolbar(*this);
    for (QAction *button : toolbar.buttons) {
        // A button's object name is its key. It is stored lowercased in m_buttons, where
        // applyToolbarState and the panels look it up by lowercase name, while commandOfButton
        // sees the name as written.
        const QString key = button->objectName();
        connect(button, &QAction::triggered, this, [this, key] { toolbarButtonClick(key); });
        m_buttons.insert(key.toLower(), button);
        if (const auto command = commandOfButton(key))
            m_commands.add(*command, button, button->toolTip());
    }
    for (QAction *item : toolbar.viewItems) {
        const QString key = item->objectName();
        // viewMenuClick stores the item's object name as the playlists view mode, so any name
        // other than icon or list shows the details view.
        connect(item, &QAction::triggered, this, [this, key] { viewMenuClick(key); });
    }
}

void frmMain::buildMenus()
{
    // Every named item is kept in m_menuItems so that later code can find it by name: the icon
    // loop below, prepareContextMenu and goToLocation.
    auto item = [this](QMenu *menu, const QString &caption, const QString &name) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        m_menuItems.insert(name, action);
        return action;
    };
    // A command item is registered with m_commands, which governs its enabled state and tool tip,
    // and its trigger passes through giveCommand, as the toolbar buttons' triggers do.
    auto commandItem = [this, &item](QMenu *menu, const QString &caption, const QString &name, MainCommand command) {
        QAction *action = item(menu, caption, name);
        m_commands.add(command, action);
        connect(action, &QAction::triggered, this, [this, command] { giveCommand(command); });
    };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *exit = item(file, QStringLiteral("&Exit"), QStringLiteral("mnuExit"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(exit, &QAction::triggered, this, [this] { close(); });

    m_mnuMenuCols = menuBar()->addMenu(QStringLiteral("&Columns"));
    m_mnuMenuCols->setObjectName(QStringLiteral("mnuMenuCols"));
    // The check marks are set from the settings in ensureLoaded; toggling one goes to
    // columnMenuToggled with its column number.
    for (int k = 0; k < kSongColumnCount; ++k) {
        QAction *column = m_mnuMenuCols->addAction(songColumnCaptions().at(k));
        column->setObjectName(QStringLiteral("mnuCols(%1)").arg(k));
        column->setCheckable(true);
        connect(column, &QAction::triggered, this, [this, k](bool checked) { columnMenuToggled(k, checked); });
        m_mnuCols << column;
    }

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    // Shows tool tips, so a disabled command item can say that it is not available yet.
    tools->setToolTipsVisible(true);
    commandItem(tools, QStringLiteral("&Options..."), QStringLiteral("mnuOptions"), MainCommand::Options);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(item(help, QStringLiteral("About..."), QStringLiteral("mnuAbout")), &QAction::triggered, this, [this] {
        // The dialog lives on the stack and is shown modally; it is destroyed when exec returns.
        frmAbout about(this);
        about.exec();
    });
    // Both the donation item and the website item open the same address.
    const auto openWebsite = [] { platform::desktop().open(QString(productinfo::kWebsite)); };
    connect(item(help, QStringLiteral("Make donation =)"), QStringLiteral("mnuDonate")), &QAction::triggered, this,
            openWebsite);
    connect(item(help, QStringLiteral("&Tarvex Website"), QStringLiteral("mnuGoWebsite")), &QAction::triggered, this,
            openWebsite);

    m_mnuContext = new QMenu(this);
    m_mnuContext->setObjectName(QStringLiteral("mnuContext"));
    m_mnuContext->setToolTipsVisible(true);
    commandItem(m_mnuContext, QStringLiteral("Transfer..."), QStringLiteral("mnuTransfer"), MainCommand::Transfer);
    connect(item(m_mnuContext, QStringLiteral("Open"), QStringLiteral("mnuPlaylistOpen")), &QAction::triggered, this,
            [this] { openSelectedPlaylist(); });
    commandItem(m_mnuContext, QStringLiteral("Play"), QStringLiteral("mnuPlay"), MainCommand::Play);
    commandItem(m_mnuContext, QStringLiteral("Create Winamp-type playlist"), QStringLiteral("mnuCreatePlaylist"),
                MainCommand::M3UExport);
    connect(item(m_mnuContext, QStringLiteral("Go to location..."), QStringLiteral("mnuGoto")), &QAction::triggered,
            this, [this] { goToLocation(); });
    // Keys a desktop user expects, beside the menus: Ctrl+F puts the cursor in the search panel,
    // F5 reads the iPod's database again.
    auto *find = new QAction(this);
    find->setObjectName(QStringLiteral("keyFind"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(find, &QAction::triggered, this, [this] { focusSearch(); });
    addAction(find);
    auto *reread = new QAction(this);
    reread->setObjectName(QStringLiteral("keyReadAgain"));
    reread->setShortcut(QKeySequence(Qt::Key_F5));
    connect(reread, &QAction::triggered, this, [this] {
        // Reading again is requested only once a database exists; the read itself happens outside
        // this window.
        if (m_iTunesDB)
            emit readAgainRequested();
    });
    addAction(reread);
    // The desktop's pictures for the items its theme has one for.
    for (const auto &[name, key] : {std::pair{"mnuExit", "exit"}, std::pair{"mnuOptions", "options"}, std::pair{"mnuAbout", "about"}})
        m_menuItems.value(QString::fromLatin1(name))->setIcon(pictures::menu(QString::fromLatin1(key)));
}

// ---- Start-up and shutdown --------------------------------------------------------------------

bool frmMain::beginITunesDBParse()
{
    // The database is made the shared current one and handed to the model before the read, so the
    // read fills what the views show.
    m_iTunesDB = new clsITunesDB(getIPodRoot(true), this);
    currentITunesDB = m_iTunesDB;
    m_model->setDatabase(m_iTunesDB);
    // After each later read the window redraws whichever view it is showing.
    connect(m_iTunesDB, &clsITunesDB::databaseReread, this, &frmMain::refreshCurrentView);
    // A failed read returns false without resetting the busy state; otherwise the result also
    // carries a refusal made by ensureLoaded during displayPlaylists.
    if (!readDatabaseAtStartup(*m_iTunesDB, presentMessage))
        return false;
    displayPlaylists();
    setBusy(false);
    return !m_refused;
}

// The window's load step, on its first use.
bool frmMain::ensureLoaded()
{
    // The body runs once; every later call only repeats whether running from a share was refused.
    if (m_loaded)
        return !m_refused;
    m_loaded = true;
    emit loading();
    m_currentPlaylistIndex = -1;
    // The settings are loaded before the column check marks are read from shownColumns.
    loadConfig();
    for (int k = 0; k < kSongColumnCount; ++k)
        m_mnuCols[k]->setChecked(appSettings().shownColumns[k]);
    m_runningFromShare = runningFromShare();
    // The refusal lasts for the window's whole life, so every later display call returns early.
    if (m_runningFromShare && !appSettings().allowRemoteAccess) {
        platform::showMessage(MessageIcon::Warning,
                              QStringLiteral("The owner of this iPod has disabled Tarvex filesharing!"));
        m_refused = true;
    }
    return !m_refused;
}

void frmMain::closeEvent(QCloseEvent *event)
{
    presentMessage(saveConfig());  // saves nothing when running from a share
    if (m_splash)
        m_splash->close();
    event->accept();
}

// ---- Views ------------------------------------------------------------------------------------

void frmMain::setBusy(bool busy)
{
    // Qt stacks override cursors, so each setOverrideCursor has to be matched by exactly one
    // restore; this guard keeps them paired.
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
    // Returns null if the stack's current widget is not an item view.
    return qobject_cast<QAbstractItemView *>(m_stack->currentWidget());
}

void frmMain::showView(QAbstractItemView *view)
{
    m_stack->setCurrentWidget(view);
}

void frmMain::displayPlaylists()
{
    if (!ensureLoaded() || !m_iTunesDB)
        return;
    setWindowTitle(QString(productinfo::kCaptionPrefix) + QStringLiteral(" - Playlists"));
    setBusy(true);
    // Lets the new title and the wait cursor show before the rows are built.
    QCoreApplication::processEvents();

    clearMusicGrid();
    clearStatusBar();
    // "icon" shows the icon view with large pictures and "list" the list view. Any other value
    // shows the details view with playlist columns, but only "columns" fills their cells; an empty
    // setting gives details view with the cells left empty.
    const QString mode = appSettings().playListsView;
    const bool icon = sameText(mode, "icon");
    const bool list = sameText(mode, "list");
    if (!icon && !list)
        setGridColumns(QStringLiteral("Playlists"));
    m_model->setLargePictures(icon);
    m_model->setPlaylistCellsFilled(sameText(mode, "columns"));
    showView(icon ? static_cast<QAbstractItemView *>(m_icons) : list ? m_list : static_cast<QAbstractItemView *>(m_details));

    m_model->startRows(MusicListModel::Content::Playlists);
    // Row n holds playlist n, which getSelectedPlayLists relies on.
    for (qint32 index = 0; index < m_iTunesDB->nbrIPodPlaylists; ++index)
        m_model->appendRow(index);
    m_model->finishRows();
    if (m_model->rowCount() > 0)
        m_selection->setCurrentIndex(m_model->index(0, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The flag is set before activateSearch(false), which lists songs again only while songs are
    // shown; set after it, closing the search here would switch back to the songs view.
    m_isPlaylistView = true;
    activateSearch(false);
    showMediaPlayer(false);
    applyToolbarState();
    refreshStatusBar();
}

void frmMain::displayPlaylistSongs(qint32 index)
{
    // An index outside 0 to nbrIPodPlaylists - 1, including the -1 left by ensureLoaded, shows
    // nothing and changes nothing.
    if (!ensureLoaded() || !m_iTunesDB || index < 0 || index >= m_iTunesDB->nbrIPodPlaylists)
        return;
    const clsPlaylist &playlist = m_iTunesDB->getPlaylist(index);
    setWindowTitle(QString(productinfo::kCaptionPrefix) + QStringLiteral(" - ") + playlist.Title);
    setBusy(true);
    QCoreApplication::processEvents();

    clearStatusBar();
    clearMusicGrid();
    // The flag is cleared before setGridColumns, whose resizeColumns shares widths by the song
    // percentages only when the view is not the playlists view.
    m_isPlaylistView = false;
    setGridColumns(QStringLiteral("Songs"));
    showView(m_details);
    m_sortColumn = 0;
    // With no direction stored, the first header click sorts ascending.
    m_sortDirection.clear();

    // The filter is read once for the whole list; the boxes cannot change while it is built.
    m_filter = SearchMatcher(currentFilter());
    m_model->startRows(MusicListModel::Content::Songs);
    for (qint32 song : playlist.songs)
        addSongRow(m_iTunesDB->getSong(song));
    m_model->finishRows();
    // A list filled anew shows its first row, wherever the previous list was scrolled to.
    m_details->scrollToTop();

    // Stored only after the list is filled; Forward, searchBoxChanged and refreshCurrentView
    // return to it.
    m_currentPlaylistIndex = static_cast<qint16>(index);
    m_sortColumn = 0;
    applyToolbarState();
    refreshStatusBar();
}

SearchFilter frmMain::currentFilter() const
{
    // No filter at all while the search panel is closed.
    if (m_sidePanel != SidePanel::Search)
        return {};
    return m_fraSearch->filter();
}

void frmMain::addSongRow(const clsSong &song)
{
    // m_filter is the one read at the start of displayPlaylistSongs; songs that fail it get no
    // row.
    if (m_sidePanel == SidePanel::Search && !m_filter.passes(song))
        return;
    m_model->appendRow(song.index);
}

void frmMain::clearMusicGrid()
{
    m_model->clearRows();
}

void frmMain::applyToolbarState()
{
    const ToolbarState state = toolbarStateFor(m_isPlaylistView, m_runningFromShare);
    // These three buttons follow the view's state alone, while command controls also need their
    // command to be available.
    m_buttons.value(QStringLiteral("view"))->setEnabled(state.view);
    m_buttons.value(QStringLiteral("search"))->setEnabled(state.search);
    m_buttons.value(QStringLiteral("mediaplayer"))->setEnabled(state.mediaPlayer);
    m_mnuMenuCols->setEnabled(state.columnsMenu);
    // Disables both the menu itself and its entry in the menu bar.
    m_mnuMenuCols->menuAction()->setEnabled(state.columnsMenu);
    m_commands.apply(state);
}

// ---- Columns ----------------------------------------------------------------------------------

void frmMain::setGridColumns(const QString &mode)
{
    QStringList headers;
    // An unknown mode leaves no headers and no widths, so the details view shows no columns.
    m_columnWidths.clear();
    if (mode.compare(QLatin1String("Songs"), Qt::CaseInsensitive) == 0) {
        headers = songColumnCaptions();
        headers << QStringLiteral("Index");
        // Every column starts at the default width; columns unchecked in the menu get 0 and are
        // hidden.
        m_columnWidths = QList<double>(headers.size(), kDefaultHeaderWidth);
        for (int k = 0; k < kSongColumnCount; ++k)
            if (!m_mnuCols[k]->isChecked())
                m_columnWidths[k] = 0;
        // The extra Index column is always hidden.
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
    // A column past the end reads as 0, that is, hidden.
    return column < m_columnWidths.size() ? m_columnWidths[column] : 0;
}

void frmMain::resizeColumns()
{
    QList<int> percentages;
    for (qint16 percentage : appSettings().columnWidths)
        percentages << percentage;
    // The stack width in pixels is taken as twips at 15 per pixel. For example, a 600-pixel stack
    // gives 9000 twips, and four playlist columns get roundHalfEven((9000 - 350) / 4) =
    // roundHalfEven(2162.5) = 2162 twips each.
    m_columnWidths = shareColumnWidths(m_stack->width() * 15.0, m_columnWidths, m_isPlaylistView, percentages);
    applyColumnWidths();
}

void frmMain::applyColumnWidths()
{
    m_applyingWidths = true;
    for (int column = 0; column < m_columnWidths.size(); ++column) {
        const double width = m_columnWidths[column];
        // Widths of 1 twip or less hide the column. Others become whole pixels, at least one: 2162
        // twips gives lround(144.13) = 144 pixels.
        m_details->setColumnHidden(column, width <= 1);
        if (width > 1)
            m_details->setColumnWidth(column, std::max(1, static_cast<int>(std::lround(width / 15.0))));
    }
    m_applyingWidths = false;
}

void frmMain::columnMenuToggled(int k, bool checked)
{
    // The setting changes in any view, but the column itself changes only while songs are shown.
    appSettings().shownColumns[k] = checked;
    if (m_isPlaylistView || k >= m_columnWidths.size())
        return;
    // A width of 2 only marks the column visible (more than 1 twip); the share that follows gives
    // it its real width.
    m_columnWidths[k] = checked ? 2 : 0;
    resizeColumns();
}

// ---- Sorting ----------------------------------------------------------------------------------

void frmMain::columnHeaderClick(int column)
{
    // Columns count from 1 and must lie within the headers; clicks in the playlists view are
    // ignored.
    if (m_isPlaylistView || column < 1 || column > m_model->headers().size())
        return;
    Qt::SortOrder order = Qt::AscendingOrder;
    // A second click on the ascending column sorts it descending; a third click, or a click on
    // another column, sorts ascending.
    if (column == m_sortColumn && m_sortDirection.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0) {
        order = Qt::DescendingOrder;
        m_sortDirection = QStringLiteral("DESC");
    } else {
        m_sortDirection = QStringLiteral("ASC");
        m_sortColumn = static_cast<qint16>(column);
    }
    // The model counts columns from 0.
    m_model->setSortPicture(column - 1, order);
    m_model->sortRows(column - 1, order);
    const QModelIndex current = m_selection->currentIndex();
    // Keeps the current row in sight after the rows move.
    if (current.isValid())
        listView()->scrollTo(current);
}

// ---- Selection and status bar -----------------------------------------------------------------

QList<int> frmMain::selectedRows() const
{
    QList<int> rows;
    // Ranges can overlap, so rows are sorted and duplicates removed before they are returned.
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
    // In the songs view a row's value is a song index; otherwise it is a playlist index, which
    // songsOfPlaylists expands to its songs.
    if (m_model->content() == MusicListModel::Content::Songs)
        return values;
    return songsOfPlaylists(*m_iTunesDB, values);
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
    if (!m_iTunesDB)
        return {};
    return songsOfRows(selectedRows());
}

QList<qint32> frmMain::getAllSongsInList() const
{
    if (!m_iTunesDB)
        return {};
    // Every row from 0 to rowCount - 1, in model order.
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
    // Without a database the panels keep whatever text they have.
    if (!m_iTunesDB)
        return;
    StatusPanels texts;
    if (m_isPlaylistView) {
        texts = playlistStatus(*m_iTunesDB, getSelectedPlayLists());
    } else {
        const QList<qint32> songs = getSelectedSongList();
        // Totalling more than one song shows the wait cursor first, and processEvents lets it
        // appear.
        if (songs.size() > 1) {
            setBusy(true);
            QCoreApplication::processEvents();
        }
        texts = songStatus(*m_iTunesDB, m_model->rowCount(), songs);
    }
    for (int panel = 0; panel < 4; ++panel)
        m_panels[panel]->setText(texts[panel]);
    // The busy state is reset after every refresh, including one begun by a display call.
    setBusy(false);
    QCoreApplication::processEvents();
}

void frmMain::selectAllRows()
{
    const int rows = m_model->rowCount();
    const int lastColumn = m_model->columnCount() - 1;
    QItemSelection all;
    // The select-all key never selects "<All Songs>" together with the other playlists.
    const int first = m_isPlaylistView ? 1 : 0;
    if (rows > first)
        all.select(m_model->index(first, 0), m_model->index(rows - 1, lastColumn));
    m_selection->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    refreshStatusBar();
}

// ---- Side panels and layout ------------------------------------------------------------------

void frmMain::activateSearch(bool active)
{
    QAction *button = m_buttons.value(QStringLiteral("search"));
    // Opening the search closes the player panel. Closing it clears the boxes and, while songs are
    // shown, lists them again unfiltered, because m_sidePanel is already None when addSongRow
    // checks it.
    if (active) {
        if (m_sidePanel == SidePanel::Player)
            showMediaPlayer(false);
        m_sidePanel = SidePanel::Search;
        button->setChecked(true);
    } else {
        m_sidePanel = SidePanel::None;
        button->setChecked(false);
        m_fraSearch->clearFields();
        if (!m_isPlaylistView)
            displayPlaylistSongs(m_currentPlaylistIndex);
    }
    m_line1->setVisible(active);
    m_fraSearch->setVisible(active);
    layoutWindow();
    if (active)
        m_fraSearch->focusTitle();
}

void frmMain::focusSearch()
{
    QAction *button = m_buttons.value(QStringLiteral("search"));
    // A disabled button, as in a view that allows no search, leaves Ctrl+F doing nothing.
    if (!button->isEnabled())
        return;
    if (m_sidePanel == SidePanel::Search)
        m_fraSearch->focusTitle();
    else
        button->trigger();  // pressed, as a click on it: the panel opens with the cursor in it
}

void frmMain::showMediaPlayer(bool visible)
{
    QAction *button = m_buttons.value(QStringLiteral("mediaplayer"));
    if (visible) {
        // Opening the player closes the search, and with it the filter on the song list.
        if (m_sidePanel == SidePanel::Search)
            activateSearch(false);
        m_sidePanel = SidePanel::Player;
        button->setChecked(true);
    } else {
        // Stop hides the player panel only: an open search panel stays open, its filter on.
        if (m_sidePanel == SidePanel::Player)
            m_sidePanel = SidePanel::None;
        button->setChecked(false);
    }
    // The player panel takes the search panel's place and size.
    m_fraMediaPlayer->setGeometry(m_fraSearch->geometry());
    m_fraMediaPlayer->setVisible(visible);
    m_line1->setVisible(m_sidePanel != SidePanel::None);
    layoutWindow();
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layoutWindow();
}

void frmMain::layoutWindow()
{
    // Nothing is laid out while minimised.
    if (isMinimized())
        return;
    // The toolbar, menu and status bar take their own heights here; the list fills the space
    // between them, beside the side panel.
    const int width = std::max(this->width(), tw(4000));
    // The list starts right of the 2500-wide side panel when a panel is open, and at 20 otherwise.
    const int left = tw(m_sidePanel != SidePanel::None ? 2500 : 20);
    const int height = m_central->height();
    m_line1->setGeometry(0, 0, tw(2500), 2);
    m_fraSearch->setGeometry(0, tw(50), tw(2500), std::max(0, height - tw(50)));
    m_fraMediaPlayer->setGeometry(m_fraSearch->geometry());
    // Sizes are clamped at 0 so a small window gives empty widgets, not negative ones.
    m_stack->setGeometry(left, 0, std::max(0, width - left - tw(150)), height);
    // Column shares follow every new width of the list.
    resizeColumns();
}

void frmMain::searchBoxChanged()
{
    // Only while the search panel is open and a playlist has been chosen.
    if (m_sidePanel == SidePanel::Search && m_currentPlaylistIndex >= 0)
        displayPlaylistSongs(m_currentPlaylistIndex);
}

// ---- Commands ---------------------------------------------------------------------------------

void frmMain::toolbarButtonClick(const QString &key)
{
    const QString k = key.toLower();
    if (k == QLatin1String("search")) {
        // A click has already toggled the checkable button, so its new state says whether to open
        // or close the panel.
        activateSearch(m_buttons.value(k)->isChecked());
    } else if (k == QLatin1String("back")) {
        if (!m_isPlaylistView)
            displayPlaylists();
    } else if (k == QLatin1String("forward")) {
        if (m_isPlaylistView && m_currentPlaylistIndex >= 0)
            displayPlaylistSongs(m_currentPlaylistIndex);
    } else if (k == QLatin1String("view")) {
        QString &mode = appSettings().playListsView;
        // The modes cycle icon, list, columns, icon. Any other value is left as it is and shows
        // the details view again.
        if (sameText(mode, "icon"))
            mode = QStringLiteral("list");
        else if (sameText(mode, "list"))
            mode = QStringLiteral("columns");
        else if (sameText(mode, "columns"))
            mode = QStringLiteral("icon");
        displayPlaylists();
    } else if (k == QLatin1String("topc")) {
        giveCommand(MainCommand::Transfer);
    } else if (k == QLatin1String("toipod")) {
        giveCommand(MainCommand::ToIPod);
    } else if (k == QLatin1String("mediaplayer")) {
        showMediaPlayer(m_buttons.value(k)->isChecked());
    } else if (k == QLatin1String("delete")) {
        giveCommand(MainCommand::Delete);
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
    // Any default action other than play or transfer opens the playlist in the playlists view and
    // does nothing in the songs view.
    const QString action = m_isPlaylistView ? settings.defaultPlaylistAction : settings.defaultSongAction;
    if (sameText(action, "play"))
        giveCommand(MainCommand::Play);
    else if (sameText(action, "transfer"))
        giveCommand(MainCommand::Transfer);
    else if (m_isPlaylistView)
        openSelectedPlaylist();
}

void frmMain::openSelectedPlaylist()
{
    const QModelIndex current = m_selection->currentIndex();
    if (m_isPlaylistView && current.isValid())
        displayPlaylistSongs(current.row());
}

bool frmMain::prepareContextMenu()
{
    QAction *open = m_menuItems.value(QStringLiteral("mnuPlaylistOpen"));
    QAction *goTo = m_menuItems.value(QStringLiteral("mnuGoto"));
    // Returning false shows no menu, as when nothing is selected.
    if (m_isPlaylistView) {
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
        // When the folder cannot be resolved, the menu shows the root joined to the database
        // folder with its backslashes turned into slashes. goToLocation relies on the
        // six-character "Go to " prefix.
        goTo->setText(QStringLiteral("Go to ") + real.value_or(root + QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    } else {
        goTo->setEnabled(false);
    }
    return true;
}

void frmMain::goToLocation()
{
    // Drops the six characters of "Go to " and opens the rest as a location.
    platform::desktop().open(m_menuItems.value(QStringLiteral("mnuGoto"))->text().mid(6));
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    const bool onView = watched == m_details || watched == m_icons || watched == m_list;
    const bool onViewport =
        watched == m_details->viewport() || watched == m_icons->viewport() || watched == m_list->viewport();
    if (onView && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only Ctrl alone; Ctrl+Shift+A falls through to the view.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            selectAllRows();
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            // Backspace shows the playlists again, even when they are already shown.
            displayPlaylists();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            listActivated();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            // As the Delete button: the same question and progress, where the button is enabled.
            QAction *remove = m_buttons.value(QStringLiteral("delete"));
            if (remove->isEnabled())
                remove->trigger();
            // The key is consumed even when the Delete button is disabled.
            return true;
        }
    } else if (onView && event->type() == QEvent::KeyRelease) {
        // Releases are not consumed; the status follows selections moved by the arrow keys.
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
    // Every other event goes on to its view unchanged.
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::refreshCurrentView()
{
    // A playlist that the database read again no longer has (another program removed it) leaves
    // the playlists to choose from.
    if (m_isPlaylistView || !m_iTunesDB || m_currentPlaylistIndex >= m_iTunesDB->nbrIPodPlaylists)
        displayPlaylists();
    else
        displayPlaylistSongs(m_currentPlaylistIndex);
}

// ---- Commands carried out elsewhere ----------------------------------------------------------

void frmMain::setCommandAvailable(MainCommand command, bool available)
{
    m_commands.setAvailable(command, available);
    // Each change in availability updates the enabled state of every control at once.
    applyToolbarState();
}

bool frmMain::isCommandAvailable(MainCommand command) const
{
    return m_commands.isAvailable(command);
}

int frmMain::currentRow() const
{
    const QModelIndex current = m_selection->currentIndex();
    // -1 when there is no current row.
    return current.isValid() ? current.row() : -1;
}

ViewSelection frmMain::currentSelection() const
{
    ViewSelection selection;
    selection.playlistView = m_isPlaylistView;
    selection.playlistIndex = m_currentPlaylistIndex;
    // Playlists are filled only in the playlists view; songs are filled in both, with playlists
    // expanded to their songs.
    if (m_isPlaylistView)
        selection.playlists = getSelectedPlayLists();
    selection.songs = getSelectedSongList();
    return selection;
}

// Every way of giving a command ends here; a command nothing carries out yet does nothing.
void frmMain::giveCommand(MainCommand command)
{
    // Besides being available, every command needs a database.
    if (!isCommandAvailable(command) || !m_iTunesDB)
        return;
    switch (command) {
    case MainCommand::Transfer:
        emit transferRequested(currentSelection());
        break;
    case MainCommand::M3UExport:
        emit m3uExportRequested(getSelectedSongList());
        break;
    case MainCommand::ToIPod:
        emit toIPodRequested();
        break;
    case MainCommand::Play:
        emit playRequested(getSelectedSongList());
        break;
    case MainCommand::Options:
        emit optionsRequested();
        break;
    case MainCommand::Delete:
        emit deleteRequested(getSelectedSongList());
        break;
    }
}

void frmMain::setMediaPlayerPanel(QWidget *panel)
{
    // The layout is made on first use, with no margins.
    auto *layout = qobject_cast<QVBoxLayout *>(m_fraMediaPlayer->layout());
    if (!layout) {
        layout = new QVBoxLayout(m_fraMediaPlayer);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    while (QLayoutItem *old = layout->takeAt(0)) {
        // The previous panel widget is deleted with its layout item, so a caller must not keep
        // using it. A null panel leaves the player panel empty.
        delete old->widget();
        delete old;
    }
    if (panel)
        layout->addWidget(panel);
}
