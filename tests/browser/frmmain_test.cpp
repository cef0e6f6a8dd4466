/*
 * Drives the main window offscreen through its playlist and song views and checks what a user
 * would see: rows, cell texts, column widths, status bar panels, sorting, search filtering,
 * navigation, toolbar and menu states, and pictures. Each window test builds a StartedWindow from
 * settings text. It then works the window through frmMain's public methods or simulated keys and
 * clicks, and reads the results back through fixture helpers such as model, detailsView,
 * statusPanel and toolbarButton. The column sharing, search filter, accent folding and toolbar
 * table functions are also checked on their own with worked numbers. Settings from appSettings()
 * and the icon theme are process-wide, so a test that changes them affects what follows.
 */
#include "browser/columnshare.h"
#include "browser/searchfilter.h"
#include "browser/toolbarstate.h"
#include "database/clsITunesDB.h"
#include "database/clsSong.h"
#include "shell/config.h"
#include "shell/modMain.h"
#include "tests/browser/browserfixture.h"
#include "ui/pictures.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace browsertest;
using browsertest::StartedWindow;

namespace {

// Collects one column's display text for every row, top to bottom, so a comparison checks the
// order as well as the contents; an empty model gives an empty list.
QStringList rowTexts(frmMain &w, int column = 0)
{
    QStringList texts;
    for (int row = 0; row < model(w)->rowCount(); ++row)
        texts << model(w)->cellText(row, column);
    return texts;
}

// Columns are counted from 1 here, as sortColumn reports them, so section column - 1 is clicked;
// clicking the viewport at the section's middle goes through the header's own click handling, as a
// user's click does.
void clickHeader(frmMain &w, int column)  // from 1
{
    QHeaderView *header = detailsView(w)->header();
    const int x = header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// The status bar counts a selection after a user's click; the test's own selection is counted here.
void selectAndCount(frmMain &w, const QList<int> &rows)
{
    selectRows(w, rows);
    // Without this call the panels would still show the count from before selectRows.
    w.refreshStatusBar();
}

QStringList panels(frmMain &w)
{
    // Status panels are numbered from 1: totals, selection, play time, size.
    return {statusPanel(w, 1), statusPanel(w, 2), statusPanel(w, 3), statusPanel(w, 4)};
}

}  // namespace

// ---- Playlist view ----------------------------------------------------------------------------

TEST(PlaylistView, DisplayModesRowsAndFirstRowSelected)
{
    // One playListsView setting, the object name of the view it must show, whether the columns
    // beyond the title are filled, and whether the details headers exist.
    struct Case {
        const char *setting;
        const char *shown;  // which view
        bool cells;
        int headers;
    };
    const Case cases[] = {{"icon", "grdMusicIcons", false, 0},
                          {"list", "grdMusicList", false, 0},
                          {"LIST", "grdMusicList", false, 0},
                          {"columns", "grdMusicDetails", true, 4},
                          {"tiles", "grdMusicDetails", false, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        // A fresh window for every case, so the setting is read at start-up as a user's saved
        // setting would be.
        StartedWindow s(QStringLiteral("playListsView=%1\n").arg(QString::fromLatin1(c.setting)));
        frmMain &w = *s.window;
        ASSERT_TRUE(s.started);
        EXPECT_TRUE(w.isPlaylistView());
        EXPECT_EQ(listView(w)->objectName(), QString::fromLatin1(c.shown));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex 1.8.6 - Playlists"));
        EXPECT_EQ(rowTexts(w), (QStringList{QStringLiteral("<All Songs>"), QStringLiteral("On-The-Go"),
                                            QStringLiteral("Pair"), QStringLiteral("Halves"),
                                            QStringLiteral("Triple"), QStringLiteral("Empty")}));
        if (c.headers) {
            EXPECT_EQ(model(w)->headers(),
                      (QStringList{QStringLiteral("Playlist title"), QStringLiteral("Number of songs"),
                                   QStringLiteral("Playlist length"), QStringLiteral("Playlist size")}));
        }
        // Rows are found by title, so the cells checked do not depend on the playlist order.
        const int empty = s.playlistRow(QStringLiteral("Empty"));
        const int pair = s.playlistRow(QStringLiteral("Pair"));
        if (c.cells) {
            EXPECT_EQ(model(w)->cellText(empty, 1), QStringLiteral("0"));
            EXPECT_EQ(model(w)->cellText(empty, 2), QStringLiteral("00:00:00"));
            EXPECT_EQ(model(w)->cellText(empty, 3), QStringLiteral("0MB"));
            EXPECT_EQ(model(w)->cellText(pair, 1), QStringLiteral("2"));
            EXPECT_EQ(model(w)->cellText(pair, 2), QStringLiteral("00:05:00"));
            EXPECT_EQ(model(w)->cellText(pair, 3), QStringLiteral("4MB"));
        } else {
            // In the icon, list and tiles modes the count column holds no text.
            EXPECT_EQ(model(w)->cellText(pair, 1), QString());
        }
        // The first row is the one selected row, and the status bar counts it.
        EXPECT_EQ(w.getSelectedPlayLists(), QList<qint32>{0});
        EXPECT_EQ(selectionModel(w)->currentIndex().row(), 0);
        EXPECT_EQ(panels(w), (QStringList{QStringLiteral("Total playlists: 6"), QStringLiteral("Selected: 1 playlists"),
                                          QStringLiteral("Play time: 00:06:45"), QStringLiteral("Size: 11MB")}));
        EXPECT_FALSE(columnsMenu(w)->isEnabled());
        // Every column of the details mode gets the same share.
        if (c.headers) {
            // The expected share is the grid width times 15, less 350, split over the four visible
            // columns and rounded by nearbyint, which sends a half to the even number; it must
            // agree with shareColumnWidths.
            const double share = std::nearbyint((grdMusic(w)->width() * 15.0 - 350) / 4);
            for (int column = 0; column < 4; ++column)
                EXPECT_DOUBLE_EQ(w.columnWidth(column), share);
        }
    }
}

TEST(PlaylistView, HeaderClickDoesNotSort)
{
    // After a click on the first header the rows keep their order and sortColumn stays 0, so the
    // playlist view never sorts.
    StartedWindow s(kColumns);
    const QStringList before = rowTexts(*s.window);
    clickHeader(*s.window, 1);
    EXPECT_EQ(rowTexts(*s.window), before);
    EXPECT_EQ(s.window->sortColumn(), 0);
}

// ---- Song view --------------------------------------------------------------------------------

TEST(SongView, ColumnsCellsAndDefaultWidths)
{
    // Five columns are shown; ColumnWidths gives one percentage per column in order, so Length,
    // the fifth, gets 50.
    StartedWindow s(kColumns + QStringLiteral("SelectedColumns=Title,Artist,Album,Genre,Length,\n"
                                              "ColumnWidths=150,100,100,100,50,100,60,100,100,100,\n"));
    frmMain &w = *s.window;
    w.displayPlaylistSongs(0);
    EXPECT_FALSE(w.isPlaylistView());
    EXPECT_EQ(w.currentPlaylistIndex(), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex 1.8.6 - <All Songs>"));
    // Twelve headers exist, but only the five selected are shown; the last, Index, is always
    // hidden.
    EXPECT_EQ(model(w)->headers().size(), 12);
    EXPECT_EQ(model(w)->headers().last(), QStringLiteral("Index"));
    EXPECT_EQ(w.getNbrVisibleColumns(), 5);
    EXPECT_TRUE(detailsView(w)->isColumnHidden(11));
    EXPECT_TRUE(detailsView(w)->isColumnHidden(5));
    EXPECT_FALSE(detailsView(w)->isColumnHidden(4));
    EXPECT_TRUE(columnsMenu(w)->isEnabled());

    // The widths follow the percentages of one share: 150 %, 100 % ... 50 %.
    const double share = std::nearbyint((grdMusic(w)->width() * 15.0 - 350) / 5);
    const double expected[] = {share * 1.5, share, share, share, share * 0.5};
    for (int column = 0; column < 5; ++column)
        EXPECT_DOUBLE_EQ(w.columnWidth(column), expected[column]) << column;

    // Cells: track numbers with two digits, sizes in their shortest form, the hidden index.
    struct Cell {
        const char *title;
        int column;
        const char *text;
    };
    // Track numbers are padded to two digits (7 gives "07", 0 gives "00") but three digits stay
    // whole; sizes drop a trailing ".0"; the path keeps its backslashes.
    const Cell cells[] = {{"Love Song", 6, "07"},        {"Hello", 6, "12"},         {"lovely day", 6, "123"},
                          {"Glove Box", 6, "00"},        {"Sizes", 5, "3.4 MB"},     {"Four", 5, "4 MB"},
                          {"Love Song", 4, "00:03:20"},  {"Love Song", 1, "The Beatles"},
                          {"Love Song", 10, "\\iPod_Control\\Music\\F01\\LOVE.mp3"}};
    const QStringList titles = rowTexts(w);
    for (const Cell &cell : cells) {
        // indexOf gives -1 for a title that is not in the list, which the assertion turns into a
        // clear failure.
        const int row = static_cast<int>(titles.indexOf(QString::fromUtf8(cell.title)));
        ASSERT_GE(row, 0) << cell.title;
        EXPECT_EQ(model(w)->cellText(row, cell.column), QString::fromUtf8(cell.text)) << cell.title;
        // The hidden Index column holds the song index that the row stands for, as rowValue gives
        // it.
        EXPECT_EQ(model(w)->cellText(row, 11), QString::number(model(w)->rowValue(row)));
    }
    EXPECT_EQ(statusPanel(w, 1), QStringLiteral("6 songs"));
}

TEST(SongView, ColumnsMenuShowsAndHidesColumns)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    w.displayPlaylistSongs(0);
    // mnuCols(w, k) is the Columns menu item for column k; with kColumns Title starts on and
    // Filesize off.
    ASSERT_TRUE(mnuCols(w, 0)->isChecked());
    ASSERT_FALSE(mnuCols(w, 5)->isChecked());
    mnuCols(w, 5)->trigger();  // Filesize on
    // The menu item writes through to the shared settings, not just to the view.
    EXPECT_TRUE(appSettings().shownColumns[5]);
    EXPECT_FALSE(detailsView(w)->isColumnHidden(5));
    EXPECT_EQ(w.getNbrVisibleColumns(), 6);
    // With a sixth column shown the share is worked out again over six columns, and the new column
    // gets exactly one share.
    const double share = std::nearbyint((grdMusic(w)->width() * 15.0 - 350) / 6);
    EXPECT_DOUBLE_EQ(w.columnWidth(5), share);
    mnuCols(w, 0)->trigger();  // Title off
    EXPECT_TRUE(detailsView(w)->isColumnHidden(0));
    EXPECT_EQ(w.getNbrVisibleColumns(), 5);

    // With every column off nothing is visible, yet the rows are there and counted.
    for (int k = 0; k < kSongColumnCount; ++k)
        if (mnuCols(w, k)->isChecked())
            mnuCols(w, k)->trigger();
    // A rebuild with every column off: widths and the visible count go to zero, yet the model and
    // the status bar keep all six songs.
    w.displayPlaylistSongs(0);
    EXPECT_EQ(w.getNbrVisibleColumns(), 0);
    for (int column = 0; column < 12; ++column)
        EXPECT_EQ(w.columnWidth(column), 0);
    EXPECT_EQ(model(w)->rowCount(), 6);
    EXPECT_EQ(statusPanel(w, 1), QStringLiteral("6 songs"));
}

TEST(SongView, SongTwiceGivesTwoRowsWithTheSameIndex)
{
    StartedWindow s(kColumns);
    // Triple lists the same song three times, so each row carries the same index in column 11.
    s.openPlaylist(QStringLiteral("Triple"));
    frmMain &w = *s.window;
    ASSERT_EQ(model(w)->rowCount(), 3);
    EXPECT_EQ(model(w)->cellText(0, 11), model(w)->cellText(2, 11));
    EXPECT_EQ(rowTexts(w), QStringList(3, QStringLiteral("Sizes")));
}

TEST(ColumnShare, WorkedExampleAndHiddenColumns)
{
    // Eleven percentages, and twelve widths where only the first five are visible; the rest are 0
    // and so hidden.
    const QList<int> percentages{150, 100, 100, 100, 50, 100, 60, 100, 100, 100, 100};
    QList<double> widths(12, 0);
    for (int k = 0; k < 5; ++k)
        widths[k] = 1440;
    // 6350 - 350 leaves 6000, split over five visible columns into shares of 1200; 150 % gives
    // 1800 and 50 % gives 600, while hidden column 5 and the index column stay 0.
    const QList<double> shared = shareColumnWidths(6350, widths, false, percentages);
    EXPECT_EQ(shared.mid(0, 6), (QList<double>{1800, 1200, 1200, 1200, 600, 0}));
    EXPECT_EQ(shared[11], 0);
    // Playlists: equal shares; a half goes to the even number ((1000 - 350) / 4 = 162.5).
    EXPECT_EQ(shareColumnWidths(1000, {5, 5, 5, 5}, true, {}), (QList<double>{162, 162, 162, 162}));
    // Nothing visible: nothing changes; a dragged-down column (width 1) stays hidden.
    EXPECT_EQ(shareColumnWidths(6350, {0, 1, 0}, false, percentages), (QList<double>{0, 1, 0}));
    // Widths 0 and 1 both count as hidden, so only 2 and 1440 are counted.
    EXPECT_EQ(countVisibleColumns({0, 1, 2, 1440}), 2);
}

// ---- Options window ---------------------------------------------------------------------------

// Tools > Options... opens the Options window modally; `step` runs inside it and closes it.
void inOptionsWindow(frmMain &w, std::function<void(QDialog &)> step)
{
    // Proves that the timed step ran while the Options window was open.
    bool ran = false;
    // The zero timer is queued before the menu item opens the modal window; the window's own event
    // loop then runs it, with the window as the active modal widget. The step must close the
    // window, or trigger would not return.
    QTimer::singleShot(0, qApp, [&] {
        auto *options = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A failed assertion here returns only from the lambda, not from the test.
        ASSERT_TRUE(options);
        EXPECT_EQ(options->objectName(), QStringLiteral("frmOptions"));
        ran = true;
        step(*options);
    });
    menuItem(w, QStringLiteral("mnuOptions"))->trigger();
    // Reaching this line means the window was closed and trigger has returned.
    EXPECT_TRUE(ran);
}

TEST(OptionsCommand, ColumnsFollowChangedWidthsAndTheNewDoubleClickActionRuns)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    w.displayPlaylistSongs(0);
    // Widths are read before any change, so each Options run can be compared with them.
    const double titleWidth = w.columnWidth(0);
    const double artistWidth = w.columnWidth(1);
    ASSERT_GT(titleWidth, 0);

    // Title from 150 % to 300 %: its column doubles at once; Cancel changes nothing.
    inOptionsWindow(w, [](QDialog &options) {
        // Cancel after typing 10: the Title width must not change.
        options.findChild<QLineEdit *>(QStringLiteral("txtTitle"))->setText(QStringLiteral("10"));
        QTest::mouseClick(options.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    EXPECT_EQ(w.columnWidth(0), titleWidth);
    inOptionsWindow(w, [](QDialog &options) {
        // Title goes from 150 % to 300 %, so its width doubles, within 1 for rounding, while the
        // other columns keep theirs.
        options.findChild<QLineEdit *>(QStringLiteral("txtTitle"))->setText(QStringLiteral("300"));
        QTest::mouseClick(options.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    EXPECT_NEAR(w.columnWidth(0), 2 * titleWidth, 1);
    EXPECT_EQ(w.columnWidth(1), artistWidth);
    // Nothing in the Options run raises a message box.
    EXPECT_TRUE(s.messages.shown().isEmpty());

    // The playlist action from "view" to "transfer": a double-click now gives the Transfer command.
    w.displayPlaylists();
    w.setCommandAvailable(MainCommand::Transfer, true);  // as the copy subsystem makes it
    int transfers = 0;
    // Counts each transferRequested signal, to see which action a double-click chose.
    QObject::connect(&w, &frmMain::transferRequested, &w, [&transfers] { ++transfers; });
    selectAndCount(w, {0});
    inOptionsWindow(w, [](QDialog &options) {
        // Index 1 of the playlist double-click list is the "transfer" action and index 0 is
        // "view", as the settings checks below show.
        options.findChild<QComboBox *>(QStringLiteral("cboClickPlaylist"))->setCurrentIndex(1);
        QTest::mouseClick(options.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    EXPECT_EQ(appSettings().defaultPlaylistAction, QStringLiteral("transfer"));
    // listActivated acts on the selected row as a double-click would; the transfer leaves the
    // playlist view in place.
    w.listActivated();
    EXPECT_EQ(transfers, 1);
    EXPECT_TRUE(w.isPlaylistView());
    // And back to "view": the double-click opens the playlist.
    inOptionsWindow(w, [](QDialog &options) {
        options.findChild<QComboBox *>(QStringLiteral("cboClickPlaylist"))->setCurrentIndex(0);
        QTest::mouseClick(options.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    selectAndCount(w, {0});
    w.listActivated();
    // The count stays 1: with "view" the double-click opens the playlist instead of asking for a
    // transfer.
    EXPECT_EQ(transfers, 1);
    EXPECT_FALSE(w.isPlaylistView());
}

// ---- Search -----------------------------------------------------------------------------------

TEST(Search, FilterCases)
{
    // One song with all four searchable fields set; a SearchFilter's fields come in the order
    // title, artist, album, genre.
    clsSong song;
    song.Title = QStringLiteral("Love Me Do");
    song.Artist = QStringLiteral("The Beatles");
    song.Album = QStringLiteral("Please Please Me");
    song.Genre = QStringLiteral("Rock");
    struct Case {
        SearchFilter filter;
        bool passes;
    };
    // An empty filter passes any song; each box is matched as a case-blind substring of its own
    // field.
    const Case cases[] = {
        {{}, true},
        {{QStringLiteral("   "), {}, {}, {}}, true},               // only blanks: no filter
        {{QStringLiteral("LOVE"), {}, {}, {}}, true},             // without regard to case
        {{QStringLiteral(" love"), {}, {}, {}}, false},           // blanks kept as typed
        {{QStringLiteral("me do"), {}, {}, {}}, true},
        {{{}, QStringLiteral("beat"), {}, QStringLiteral("rock")}, true},
        {{{}, QStringLiteral("beat"), {}, QStringLiteral("pop")}, false},  // every box must pass
        {{{}, {}, QStringLiteral("please me"), {}}, true},
        {{{}, {}, QStringLiteral("help"), {}}, false},
    };
    // The failure text names the title and artist boxes of the failing case.
    for (const Case &c : cases)
        EXPECT_EQ(c.filter.passes(song), c.passes) << c.filter.title.toStdString() << "|" << c.filter.artist.toStdString();
}

// Accents count as little as case, in the box and in the song, composed or not.
TEST(Search, AccentsAreIgnoredAsCaseIs)
{
    // Each field tries a different form: a composed accent, a decomposed one, full-width letters
    // and an accented capital.
    clsSong song;
    song.Title = QStringLiteral("Café del Mar");
    song.Artist = QStringLiteral("Bj\u006f\u0308rk");  // "ö" as "o" with a combining diaeresis
    song.Album = QStringLiteral("Ｄｅｂｕｔ");              // full-width letters
    song.Genre = QStringLiteral("Électronique");
    struct Case {
        SearchFilter filter;
        bool passes;
    };
    const Case cases[] = {
        {{QStringLiteral("cafe"), {}, {}, {}}, true},
        {{QStringLiteral("CAFÉ DEL"), {}, {}, {}}, true},
        {{QStringLiteral("é"), {}, {}, {}}, true},  // one character, found by the plain scan
        {{QStringLiteral("cafes"), {}, {}, {}}, false},
        {{{}, QStringLiteral("björk"), {}, {}}, true},
        {{{}, QStringLiteral("BJORK"), {}, {}}, true},
        {{{}, QStringLiteral("bjark"), {}, {}}, false},
        {{{}, {}, QStringLiteral("debut"), {}}, true},
        {{{}, {}, {}, QStringLiteral("electro")}, true},
        {{{}, {}, {}, QStringLiteral("ÉLECTRONIQUE")}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.filter.passes(song), c.passes) << c.filter.title.toStdString() << "|" << c.filter.artist.toStdString()
                                                    << "|" << c.filter.album.toStdString() << "|" << c.filter.genre.toStdString();
    // withoutAccents strips marks only: case, commas and blanks stay as they were.
    EXPECT_EQ(withoutAccents(QStringLiteral("Ça ira, Ångström")), QStringLiteral("Ca ira, Angstrom"));
    EXPECT_EQ(withoutAccents(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(Search, EveryKeystrokeRebuildsTheFilteredList)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    w.displayPlaylistSongs(0);
    toolbarButton(w, QStringLiteral("search"))->trigger();
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::Search);
    EXPECT_TRUE(fraSearch(w)->isVisible());
    EXPECT_TRUE(toolbarButton(w, QStringLiteral("search"))->isChecked());
    // With the search panel open the grid starts right of it: 2500 / 15 is 166 in integer
    // division, plus 1, so 167.
    EXPECT_EQ(grdMusic(w)->x(), 2500 / 15 + 1);

    QLineEdit *title = searchBox(w, 0);
    // keyClicks types one character at a time, and each one filters again; "lo" matches four
    // titles anywhere in them, Hello and Glove Box among them.
    QTest::keyClicks(title, QStringLiteral("lo"));
    EXPECT_EQ(rowTexts(w), (QStringList{QStringLiteral("Love Song"), QStringLiteral("Hello"),
                                        QStringLiteral("lovely day"), QStringLiteral("Glove Box")}));
    QTest::keyClicks(title, QStringLiteral("v"));
    EXPECT_EQ(rowTexts(w), (QStringList{QStringLiteral("Love Song"), QStringLiteral("lovely day"),
                                        QStringLiteral("Glove Box")}));
    EXPECT_EQ(statusPanel(w, 1), QStringLiteral("3 songs"));
    // The playlist's whole list with the filter: getAllSongsInList holds only the rows shown.
    EXPECT_EQ(w.getAllSongsInList().size(), 3);

    // Artist AND genre.
    title->clear();
    // Boxes are indexed 0 title, 1 artist, 2 album, 3 genre; the title box is emptied first, so
    // only artist and genre apply.
    QTest::keyClicks(searchBox(w, 1), QStringLiteral("beat"));
    QTest::keyClicks(searchBox(w, 3), QStringLiteral("rock"));
    EXPECT_EQ(rowTexts(w), (QStringList{QStringLiteral("Love Song"), QStringLiteral("Hello")}));

    // Clear Fields empties every box; the whole list is back.
    QTest::mouseClick(cmdClear(w), Qt::LeftButton);
    // Clear Fields empties all four boxes and brings all six rows back.
    for (int box = 0; box < 4; ++box)
        EXPECT_TRUE(searchBox(w, box)->text().isEmpty());
    EXPECT_EQ(model(w)->rowCount(), 6);

    // Closing the panel, or opening the player panel, drops the filter.
    QTest::keyClicks(title, QStringLiteral("four"));
    // "four" matches one title, which sets up a filter to be dropped.
    EXPECT_EQ(model(w)->rowCount(), 1);
    // Only one side panel shows at a time: opening the player closes Search, empties its box,
    // unchecks its button and brings every row back.
    toolbarButton(w, QStringLiteral("MediaPlayer"))->trigger();
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::Player);
    EXPECT_TRUE(title->text().isEmpty());
    EXPECT_FALSE(toolbarButton(w, QStringLiteral("search"))->isChecked());
    EXPECT_TRUE(fraMediaPlayer(w)->isVisible());
    EXPECT_FALSE(fraSearch(w)->isVisible());
    EXPECT_EQ(model(w)->rowCount(), 6);
    // A second press closes the player panel, and the grid returns to x = 1.
    toolbarButton(w, QStringLiteral("MediaPlayer"))->trigger();
    EXPECT_EQ(w.sidePanel(), frmMain::SidePanel::None);
    EXPECT_EQ(grdMusic(w)->x(), 1);
}

// A list rebuilt by a keystroke shows its first row, not the scroll position of the list before.
TEST(Search, RebuiltListShowsItsFirstRow)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    // A very large font makes a few rows overflow the view, so the list can scroll.
    QFont large = detailsView(w)->font();
    large.setPointSize(72);  // a few rows more than the list can show at once
    detailsView(w)->setFont(large);
    w.displayPlaylistSongs(0);
    toolbarButton(w, QStringLiteral("search"))->trigger();
    QScrollBar *scroll = detailsView(w)->verticalScrollBar();
    // Lets the view lay out its rows so the scroll range is known before it is checked.
    QCoreApplication::processEvents();
    ASSERT_GT(scroll->maximum(), 0);
    // Scrolls to the bottom, so a kept scroll position would show up after the rebuild.
    scroll->setValue(scroll->maximum());

    QTest::keyClicks(searchBox(w, 0), QStringLiteral("o"));  // five of the six songs
    // qWait gives the view time to lay out the rebuilt rows before the scroll bar is read.
    QTest::qWait(50);  // the view lays out its new rows
    ASSERT_EQ(model(w)->rowCount(), 5);
    ASSERT_GT(scroll->maximum(), 0);
    // Both the scroll value and the row at the view's top-left corner show that the rebuilt list
    // starts at its first row.
    EXPECT_EQ(scroll->value(), 0);
    EXPECT_EQ(detailsView(w)->indexAt(QPoint(1, 1)).row(), 0);
}

// ---- Sorting ----------------------------------------------------------------------------------

TEST(Sorting, ThreeClicksAnotherColumnAndRebuild)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    w.displayPlaylistSongs(0);
    // The playlist's own order, to compare with after a rebuild clears the sort.
    const QStringList playlistOrder = rowTexts(w);
    // "abba" sorts first and "The Beatles" sorts under T, so the sort ignores case and keeps a
    // leading "The".
    const QStringList artistsAsc{QStringLiteral("abba"),        QStringLiteral("Beat Happening"),
                                 QStringLiteral("Bill Withers"), QStringLiteral("Cher"),
                                 QStringLiteral("The Beatles"), QStringLiteral("Zed")};
    QStringList artistsDesc = artistsAsc;
    std::reverse(artistsDesc.begin(), artistsDesc.end());

    // The selected song stays selected while the rows move.
    selectAndCount(w, {0});
    // Header 2 is Artist: sortColumn reports it as 2, counted from 1, while the sort picture sits
    // on model column 1.
    clickHeader(w, 2);
    EXPECT_EQ(rowTexts(w, 1), artistsAsc);
    EXPECT_EQ(w.sortColumn(), 2);
    EXPECT_EQ(w.sortDirection(), QStringLiteral("ASC"));
    EXPECT_EQ(model(w)->sortPictureColumn(), 1);
    // The selection follows the song, not the row: song 0 is still selected, and the current row
    // moved to 4, where the song landed.
    EXPECT_EQ(w.getSelectedSongList(), QList<qint32>{0});
    EXPECT_EQ(selectionModel(w)->currentIndex().row(), 4);
    clickHeader(w, 2);
    EXPECT_EQ(rowTexts(w, 1), artistsDesc);
    EXPECT_EQ(w.sortDirection(), QStringLiteral("DESC"));
    EXPECT_FALSE(model(w)->headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());
    // A third click goes back to ascending, so the direction only toggles between ASC and DESC.
    clickHeader(w, 2);
    EXPECT_EQ(rowTexts(w, 1), artistsAsc);
    EXPECT_EQ(w.sortDirection(), QStringLiteral("ASC"));

    // The lists follow the sorted order.
    w.selectAllRows();
    // The expected order is read from the Index column of the sorted rows, so the selected list
    // must come out in display order.
    QList<qint32> expectedOrder;
    for (int row = 0; row < model(w)->rowCount(); ++row)
        expectedOrder << model(w)->cellText(row, 11).toInt();
    EXPECT_EQ(w.getSelectedSongList(), expectedOrder);

    // Descending Artist, then Title: Title ascending, one picture only.
    clickHeader(w, 2);
    // Moving to another column starts it ascending, whatever the last direction was, and Artist's
    // picture goes.
    clickHeader(w, 1);
    EXPECT_EQ(w.sortColumn(), 1);
    EXPECT_EQ(w.sortDirection(), QStringLiteral("ASC"));
    EXPECT_EQ(rowTexts(w), (QStringList{QStringLiteral("Four"), QStringLiteral("Glove Box"), QStringLiteral("Hello"),
                                        QStringLiteral("Love Song"), QStringLiteral("lovely day"),
                                        QStringLiteral("Sizes")}));
    EXPECT_TRUE(model(w)->headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());

    // Text order: "10.2 MB" would sort before "3.4 MB"; here 0.5 < 1.5 < 3.4 < 4.
    w.columnHeaderClick(6);  // a hidden column sorts the same way
    EXPECT_EQ(rowTexts(w, 5).first(), QStringLiteral("0.5 MB"));

    // A rebuild returns to playlist order, unsorted.
    w.displayPlaylistSongs(0);
    EXPECT_EQ(rowTexts(w), playlistOrder);
    EXPECT_EQ(w.sortColumn(), 0);
    EXPECT_TRUE(w.sortDirection().isEmpty());
    EXPECT_EQ(model(w)->sortPictureColumn(), -1);
}

// ---- Selection and status bar ----------------------------------------------------------------

TEST(Selection, PlaylistViewListsAndStatus)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    const int pair = s.playlistRow(QStringLiteral("Pair"));
    const int halves = s.playlistRow(QStringLiteral("Halves"));
    // Rows picked as Pair then 0 come back as 0 then Pair, so selected playlists follow row order,
    // not the order given.
    selectAndCount(w, {pair, 0});
    EXPECT_EQ(w.getSelectedPlayLists(), (QList<qint32>{0, pair}));
    const QList<qint32> all = w.iTunesDB()->getPlaylist(0).songs;
    // The song list joins each selected playlist's songs in that order: six from <All Songs> and
    // two from Pair, eight in all.
    EXPECT_EQ(w.getSelectedSongList(), all + w.iTunesDB()->getPlaylist(pair).songs);
    EXPECT_EQ(w.getSelectedSongList().size(), 8);
    EXPECT_EQ(statusPanel(w, 2), QStringLiteral("Selected: 2 playlists"));
    // 11 + 4 whole megabytes; the playlists' own totals are added as they are.
    EXPECT_EQ(statusPanel(w, 4), QStringLiteral("Size: 15MB"));

    selectAndCount(w, {pair, halves});
    // Pair's 00:05:00 plus Halves' 00:01:30 gives 00:06:30.
    EXPECT_EQ(statusPanel(w, 3), QStringLiteral("Play time: 00:06:30"));
    // getAllSongsInList sums every playlist's songs, whatever is selected: 6 + 0 + 2 + 2 + 3 + 0 =
    // 13.
    EXPECT_EQ(w.getAllSongsInList().size(), 6 + 0 + 2 + 2 + 3 + 0);

    // With nothing selected the three selection panels fall to zero while the playlist total
    // stays.
    selectAndCount(w, {});
    EXPECT_EQ(panels(w), (QStringList{QStringLiteral("Total playlists: 6"), QStringLiteral("Selected: 0 playlists"),
                                      QStringLiteral("Play time: 00:00:00"), QStringLiteral("Size: 0MB")}));

    // Ctrl+A in the playlist view: every row but "<All Songs>".
    QTest::keyClick(listView(w), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects rows 1 to 5, leaving out row 0, <All Songs>.
    EXPECT_EQ(w.getSelectedPlayLists(), (QList<qint32>{1, 2, 3, 4, 5}));
    EXPECT_EQ(statusPanel(w, 2), QStringLiteral("Selected: 5 playlists"));
}

TEST(Selection, SongViewSizeIsRoundedAfterEverySong)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    struct Case {
        const char *playlist;
        const char *size;
        const char *time;
    };
    // 1.5 + 1.5: 2, then 3.5 gives 4. 0.5 + 0.5: 0 twice. 3.4 three times: 3, 6, 9.
    const Case cases[] = {{"Pair", "Size: 4MB", "Play time: 00:05:00"},
                          {"Halves", "Size: 0MB", "Play time: 00:01:30"},
                          {"Triple", "Size: 9MB", "Play time: 00:00:30"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.playlist);
        // openPlaylist shows that playlist's songs with nothing selected, as the first check below
        // shows.
        s.openPlaylist(QString::fromLatin1(c.playlist));
        EXPECT_EQ(statusPanel(w, 2), QStringLiteral("Selected: 0 songs"));
        QTest::keyClick(listView(w), Qt::Key_A, Qt::ControlModifier);
        const int rows = model(w)->rowCount();
        // After Ctrl+A every row is selected, so both counts equal the number of rows.
        EXPECT_EQ(statusPanel(w, 1), QStringLiteral("%1 songs").arg(rows));
        EXPECT_EQ(statusPanel(w, 2), QStringLiteral("Selected: %1 songs").arg(rows));
        EXPECT_EQ(statusPanel(w, 3), QString::fromLatin1(c.time));
        EXPECT_EQ(statusPanel(w, 4), QString::fromLatin1(c.size));
    }
}

TEST(Selection, ClickSelectsAndRefreshesTheStatus)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    w.displayPlaylistSongs(0);
    QTreeView *view = detailsView(w);
    // Clicks the middle of the second row's first cell, as a user would.
    const QRect second = view->visualRect(model(w)->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    // Lets the click's queued signals run before the status bar is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(selectionModel(w)->currentIndex().row(), 1);
    EXPECT_EQ(statusPanel(w, 2), QStringLiteral("Selected: 1 songs"));
    // Shift+Down extends the selection; the key release refreshes the status.
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(statusPanel(w, 2), QStringLiteral("Selected: 2 songs"));
}

// ---- Navigation and commands ------------------------------------------------------------------

TEST(Navigation, BackForwardBackspaceAndOpen)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    // Forward before any playlist was opened, Back in the playlist view: nothing.
    toolbarButton(w, QStringLiteral("forward"))->trigger();
    EXPECT_TRUE(w.isPlaylistView());
    toolbarButton(w, QStringLiteral("back"))->trigger();
    EXPECT_TRUE(w.isPlaylistView());

    // Enter opens the selected playlist (defaultPlaylistAction "view" by default).
    const int pair = s.playlistRow(QStringLiteral("Pair"));
    selectAndCount(w, {pair});
    QTest::keyClick(listView(w), Qt::Key_Return);
    EXPECT_FALSE(w.isPlaylistView());
    EXPECT_EQ(w.currentPlaylistIndex(), pair);
    // The sort set here must be gone when Forward shows the playlist again.
    clickHeader(w, 2);

    toolbarButton(w, QStringLiteral("back"))->trigger();
    EXPECT_TRUE(w.isPlaylistView());
    // Back selects the first row again, not the playlist that was open.
    EXPECT_EQ(w.getSelectedPlayLists(), QList<qint32>{0});
    toolbarButton(w, QStringLiteral("forward"))->trigger();
    EXPECT_FALSE(w.isPlaylistView());
    // Forward rebuilds Pair in playlist order, unsorted.
    EXPECT_EQ(rowTexts(w), (QStringList{QStringLiteral("Love Song"), QStringLiteral("Hello")}));
    EXPECT_EQ(w.sortColumn(), 0);
    toolbarButton(w, QStringLiteral("forward"))->trigger();  // in the song view: nothing
    EXPECT_FALSE(w.isPlaylistView());

    // Backspace: the playlist view from the song view, and rebuilt in it (first row again).
    QTest::keyClick(listView(w), Qt::Key_Backspace);
    EXPECT_TRUE(w.isPlaylistView());
    selectAndCount(w, {3});
    // Backspace in the playlist view rebuilds it, so the selection returns to row 0 from row 3.
    QTest::keyClick(listView(w), Qt::Key_Backspace);
    EXPECT_EQ(w.getSelectedPlayLists(), QList<qint32>{0});

    // Double-click in the song view with an empty action does nothing.
    appSettings().defaultSongAction.clear();
    w.displayPlaylistSongs(pair);
    selectAndCount(w, {0});
    w.listActivated();
    EXPECT_FALSE(w.isPlaylistView());
    EXPECT_EQ(model(w)->rowCount(), 2);
}

TEST(Navigation, ViewButtonCyclesAndItsMenuChooses)
{
    StartedWindow s(QStringLiteral("playListsView=icon\n"));
    frmMain &w = *s.window;
    // Starting from icon, the button cycles list, columns, icon and list again.
    const char *cycle[] = {"list", "columns", "icon", "list"};
    for (const char *next : cycle) {
        toolbarButton(w, QStringLiteral("view"))->trigger();
        EXPECT_EQ(appSettings().playListsView, QString::fromLatin1(next));
    }
    // The list mode shows the small-icon view.
    EXPECT_EQ(listView(w), smallIconView(w));
    appSettings().playListsView = QStringLiteral("tiles");
    // Tiles is outside the cycle: the button leaves the setting as it is, and the details view
    // stays.
    toolbarButton(w, QStringLiteral("view"))->trigger();
    EXPECT_EQ(appSettings().playListsView, QStringLiteral("tiles"));
    EXPECT_EQ(listView(w), detailsView(w));

    QMenu *menu = w.findChild<QMenu *>(QStringLiteral("viewMenu"));
    ASSERT_NE(menu, nullptr);
    // The View menu holds one action per mode, named after the setting value it picks.
    QAction *icon = menu->findChild<QAction *>(QStringLiteral("icon"));
    ASSERT_NE(icon, nullptr);
    icon->trigger();
    EXPECT_EQ(appSettings().playListsView, QStringLiteral("icon"));
    EXPECT_EQ(listView(w), iconView(w));
}

TEST(Toolbar, ButtonsAndStatesInBothViewsAndFromAShare)
{
    struct Button {
        const char *key, *caption, *tip;
    };
    // The captions keep their trailing blanks exactly as the window sets them.
    const Button buttons[] = {{"back", "Back   ", "Return to previous screen"},
                              {"forward", "Forward  ", "Return to next screen"},
                              {"ToPC", "To PC   ", "Copy selected music to your computer"},
                              {"ToIPod", "To iPod    ", "Copy music onto your iPod"},
                              {"delete", "Delete   ", "Delete selected music from your iPod"},
                              {"search", "Search   ", "Search for music on your iPod"},
                              {"MediaPlayer", "Media Player", "Display currently playing music"},
                              {"view", "View     ", "Select a different view"}};
    for (bool share : {false, true}) {
        SCOPED_TRACE(share ? "from a share" : "local");
        StartedWindow s(kColumns + QStringLiteral("allowRemoteAccess=True\n"));
        if (share) {
            // The share is decided in the load step; start again with the override in place.
            setRunningFromShareOverride(true);
            // restart runs the start-up again, so the share override is read in its load step.
            ASSERT_TRUE(s.restart());
        }
        frmMain &w = *s.window;
        // The states the window gives each button once every command is carried out.
        for (int c = 0; c < kMainCommandCount; ++c)
            w.setCommandAvailable(static_cast<MainCommand>(c), true);
        for (const Button &b : buttons) {
            QAction *a = toolbarButton(w, QString::fromLatin1(b.key));
            ASSERT_NE(a, nullptr) << b.key;
            EXPECT_EQ(a->text(), QString::fromLatin1(b.caption));
            EXPECT_EQ(a->toolTip(), QString::fromLatin1(b.tip));
            EXPECT_FALSE(a->icon().isNull());
        }
        const auto enabled = [&w](const char *key) { return toolbarButton(w, QString::fromLatin1(key))->isEnabled(); };
        // Playlist view.
        EXPECT_TRUE(enabled("view"));
        EXPECT_FALSE(enabled("search"));
        EXPECT_FALSE(enabled("MediaPlayer"));
        EXPECT_FALSE(enabled("delete"));
        // From a share To iPod is off in both views, and Delete is on only in the local song view.
        EXPECT_EQ(enabled("ToIPod"), !share);
        EXPECT_TRUE(enabled("back") && enabled("forward") && enabled("ToPC"));
        // Song view.
        w.displayPlaylistSongs(0);
        EXPECT_FALSE(enabled("view"));
        EXPECT_TRUE(enabled("search"));
        EXPECT_TRUE(enabled("MediaPlayer"));
        EXPECT_EQ(enabled("delete"), !share);
        EXPECT_EQ(enabled("ToIPod"), !share);
        EXPECT_TRUE(columnsMenu(w)->isEnabled());
        // The pure state table for a share agrees with the window about removing.
        const ToolbarState table = toolbarStateFor(false, share);
        EXPECT_EQ(table.remove, !share);
    }
}

TEST(ContextMenu, ItemsAndGoToCaption)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    QStringList items;
    // The context menu's items are read in their order.
    for (QAction *a : contextMenu(w)->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Transfer..."), QStringLiteral("Open"), QStringLiteral("Play"),
                                  QStringLiteral("Create Winamp-type playlist"), QStringLiteral("Go to location...")}));
    QAction *open = menuItem(w, QStringLiteral("mnuPlaylistOpen"));
    QAction *goTo = menuItem(w, QStringLiteral("mnuGoto"));

    // Playlist view: Open, no Go to. A right click over the list opens the menu.
    const int pair = s.playlistRow(QStringLiteral("Pair"));
    selectAndCount(w, {pair});
    // A right click over Pair's row, through the viewport, opens the context menu as a user's
    // click would.
    QTest::mouseClick(listView(w)->viewport(), Qt::RightButton, {},
                      listView(w)->visualRect(model(w)->index(pair, 0)).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(contextMenu(w)->isVisible());
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(goTo->isEnabled());
    // The menu is hidden before Open is triggered directly.
    contextMenu(w)->hide();
    open->trigger();
    EXPECT_FALSE(w.isPlaylistView());
    EXPECT_EQ(w.currentPlaylistIndex(), pair);

    // Song view, one song: Go to names the song's folder, and opens it.
    selectAndCount(w, {0});
    // prepareContextMenu sets the items for the current selection and returns whether a menu would
    // show.
    ASSERT_TRUE(w.prepareContextMenu());
    EXPECT_FALSE(open->isEnabled());
    EXPECT_TRUE(goTo->isEnabled());
    const QString folder = s.ipod.root() + QStringLiteral("/iPod_Control/Music/F01");
    // The caption joins "Go to " with the song's folder under the iPod root, with forward slashes,
    // and the desktop fixture records the folder opened.
    EXPECT_EQ(goTo->text(), QStringLiteral("Go to ") + folder);
    goTo->trigger();
    EXPECT_EQ(s.desktop.opened(), QStringList{folder});

    // Two songs: Go to disabled, its caption kept. Nothing selected: no menu at all.
    selectAndCount(w, {0, 1});
    ASSERT_TRUE(w.prepareContextMenu());
    EXPECT_FALSE(goTo->isEnabled());
    EXPECT_EQ(goTo->text(), QStringLiteral("Go to ") + folder);
    selectAndCount(w, {});
    // With nothing selected there is no menu, either from the call or from a right click on empty
    // space.
    EXPECT_FALSE(w.prepareContextMenu());
    QTest::mouseClick(listView(w)->viewport(), Qt::RightButton, {}, QPoint(5, 200));
    QCoreApplication::processEvents();
    EXPECT_FALSE(contextMenu(w)->isVisible());
}

TEST(MenuBar, WebsiteItemsAndExitSaves)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    // Both website items open the same address.
    menuItem(w, QStringLiteral("mnuDonate"))->trigger();
    menuItem(w, QStringLiteral("mnuGoWebsite"))->trigger();
    EXPECT_EQ(s.desktop.opened(), QStringList(2, QStringLiteral("https://tarvex.example.org")));

    // A changed setting must reach the ini file, which Exit writes in the program folder.
    appSettings().playListsView = QStringLiteral("list");
    menuItem(w, QStringLiteral("mnuExit"))->trigger();
    EXPECT_FALSE(w.isVisible());
    const QByteArray ini = testutil::readFile(s.ipod.programFolder() + QStringLiteral("/tarvex.ini"));
    EXPECT_TRUE(ini.contains("playListsView=list")) << ini.constData();
}

TEST(Layout, MinimumSizeAndSidePanelPlace)
{
    StartedWindow s(kColumns);
    frmMain &w = *s.window;
    // 3000 / 15 asks for 200 by 200, but the window stops at its minimum: (4000 * 2 + 15) / 30 is
    // 8015 / 30, 267 in integer division.
    w.resize(3000 / 15, 3000 / 15);
    EXPECT_EQ(w.width(), (4000 * 2 + 15) / 30);
    EXPECT_EQ(w.height(), (4000 * 2 + 15) / 30);
    w.resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(grdMusic(w)->x(), 1);
    // With no side panel the grid starts at 1 and ends 10 short of the right edge: 900 - 1 - 10 =
    // 889.
    EXPECT_EQ(grdMusic(w)->width(), 900 - 1 - 10);
}

// ---- Pictures ---------------------------------------------------------------------------------

// The desktop's icon theme gives the toolbar and menu pictures where it has them; without a
// fitting theme the program's own drawings stand in. The window carries the program's icon.
TEST(Pictures, ThemeFirstDrawnPicturesAsFallback)
{
    // The theme and its search paths are process-wide, so they are saved here and restored at the
    // end.
    const QString desktopTheme = QIcon::themeName();
    const QStringList searchPaths = QIcon::themeSearchPaths();
    // Where a desktop session finds its themes (the offscreen platform knows none).
    QIcon::setThemeSearchPaths(searchPaths + QStringList{QStringLiteral("/usr/share/icons")});
    const QStringList keys{QStringLiteral("back"), QStringLiteral("forward"), QStringLiteral("ToPC"),
                           QStringLiteral("ToIPod"), QStringLiteral("delete"), QStringLiteral("search"),
                           QStringLiteral("MediaPlayer"), QStringLiteral("view")};

    QIcon::setThemeName(QStringLiteral("Adwaita"));  // Debian's default desktop theme
    // Under a theme that has them, pictures come by their theme names.
    EXPECT_EQ(pictures::toolbar(QStringLiteral("back")).name(), QStringLiteral("go-previous"));
    EXPECT_EQ(pictures::toolbar(QStringLiteral("search")).name(), QStringLiteral("edit-find"));
    EXPECT_EQ(pictures::menu(QStringLiteral("about")).name(), QStringLiteral("help-about"));
    {
        StartedWindow s(kColumns);
        EXPECT_EQ(toolbarButton(*s.window, QStringLiteral("delete"))->icon().name(), QStringLiteral("edit-delete"));
        EXPECT_FALSE(s.window->windowIcon().isNull());
    }

    // With a theme that does not exist, every toolbar key falls back to its drawn picture: not
    // null, without a theme name, and the same pixels at 32 by 32.
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    for (const QString &key : keys) {
        const QIcon icon = pictures::toolbar(key);
        EXPECT_FALSE(icon.isNull()) << key.toStdString();
        EXPECT_TRUE(icon.name().isEmpty()) << key.toStdString();
        EXPECT_EQ(icon.pixmap(32, 32).toImage(), pictures::drawnToolbar(key).pixmap(32, 32).toImage()) << key.toStdString();
    }
    EXPECT_FALSE(pictures::program().isNull());
    // The exit menu item has no drawn fallback, so without a theme it has no picture.
    EXPECT_TRUE(pictures::menu(QStringLiteral("exit")).isNull());
    QIcon::setThemeName(desktopTheme);
    QIcon::setThemeSearchPaths(searchPaths);
}
