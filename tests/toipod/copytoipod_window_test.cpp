// The Copy to iPod window offscreen, opened by the main window's To iPod command: adding folders,
// files and drops of MP3 files the tests make, the tag dialog driven by real keys, the status bar,
// Remove Selected, the buttons while an add runs, and runs to the end through the window on the
// demo iPod and on a real FAT32 file system, with the refusals and a failing copy.
#include "app/maincontroller.h"
#include "browser/frmMain.h"
#include "database/clsITunesDB.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/testing/scriptedfiledialogs.h"
#include "platform/testing/scriptedmessagebox.h"
#include "shell/modOpenDir.h"
#include "tests/browser/browserfixture.h"
#include "tests/support/activewindow.h"
#include "tests/support/cliptexts.h"
#include "tests/support/clirun.h"
#include "tests/support/fat32volume.h"
#include "tests/support/progresswindow.h"
#include "tests/support/testutil.h"
#include "toipod/clsTagLibMP3Wrapper.h"
#include "toipod/copytoipodrun.h"
#include "toipod/importlist.h"
#include "toipod/mp3tagreader.h"
#include "toipod/widgets/frmCopyToIPod.h"
#include "toipod/widgets/frmGetInfo.h"
#include "toipod/widgets/importlistview.h"
#include "toipod/widgets/toipodcommand.h"
#include "tools/gpodpeer/gpodpeer.h"
#include "tools/mp3maker/mp3maker.h"
#include "ui/frmMessage.h"
#include "ui/frmProgress.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace browsertest;
using platform::MessageAnswer;
using platform::MessageIcon;

namespace {

const QString kCaption = QStringLiteral("Tarvex - Copy to iPod");

// A small MP3 at `path`: `frames` silent frames of 36 ms, tagged in ID3v2.4.
void makeMP3(const QString &path, const mp3maker::Tags &tags, int frames = 100)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    testutil::writeFile(path, mp3maker::cbrFrames(frames));
    ASSERT_TRUE(mp3maker::writeTags(path, mp3maker::TagKind::ID3v24UTF8, tags)) << path.toStdString();
}

// The files a test adds, on "this computer":
//   one/a.mp3 "Alpha" (Ann, 3.6 s)   one/B.MP3 "Bravo" (Bob)   one/notes.txt
//   one/deep/c.mp3 "Charlie"         one/deep/bad.mp3 (text, unreadable)
//   two/d.mp3 "Delta"                loose/e.mp3, loose/f.mp3, loose/g.mp3
//   loose/music.mp3.files/h.wav (a real MP3 under a name that only contains ".mp3" in its folder)
struct PCFiles {
    PCFiles()
    {
        makeMP3(path("one/a.mp3"), {QStringLiteral("Alpha"), QStringLiteral("Ann"), QStringLiteral("First"),
                                    QStringLiteral("Pop"), QStringLiteral("1")});
        makeMP3(path("one/B.MP3"), {QStringLiteral("Bravo"), QStringLiteral("Bob"), QStringLiteral("First"),
                                    QStringLiteral("Pop"), QStringLiteral("2/10")});
        testutil::writeFile(path("one/notes.txt"), "not music");
        makeMP3(path("one/deep/c.mp3"), {QStringLiteral("Charlie"), QStringLiteral("Cy"), {}, {}, {}});
        testutil::writeFile(path("one/deep/bad.mp3"), "this is a text file named .mp3");
        makeMP3(path("two/d.mp3"), {QStringLiteral("Delta"), QStringLiteral("Dee"), {}, {}, {}});
        for (const char *name : {"e", "f", "g"})
            makeMP3(path(QStringLiteral("loose/%1.mp3").arg(QLatin1String(name))),
                    {QString::fromLatin1(name).toUpper(), QStringLiteral("Loose"), {}, {}, {}}, 50);
        makeMP3(path("loose/music.mp3.files/h.wav"), {QStringLiteral("Hotel"), {}, {}, {}, {}});
    }
    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }
    QString path(const char *relative) const { return path(QString::fromLatin1(relative)); }

    QTemporaryDir dir;
};

// Once the next modal dialog of type T is open, `act` runs on it; a dialog still open afterwards
// is closed with ESC. Polls, so that it also finds a dialog opened in the middle of an operation.
template <typename T>
void onNextModal(std::function<void(T *)> act, int *calls = nullptr)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, calls] {
        T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        if (calls)
            ++*calls;
        act(dialog);
        if (dialog->isVisible())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    timer->start();
}

QStringList column(const frmCopyToIPod &w, int c)
{
    QStringList texts;
    for (int r = 0; r < w.model()->rowCount(); ++r)
        texts << w.model()->cell(r, c);
    return texts;
}

void selectRows(frmCopyToIPod &w, const QList<int> &rows)
{
    QItemSelectionModel *selection = w.grdImport()->selectionModel();
    selection->clearSelection();
    for (int r : rows)
        selection->select(w.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!rows.isEmpty())
        selection->setCurrentIndex(w.model()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
}

// Drops `paths` onto the list as the file manager does: a text/uri-list of local files.
void drop(frmCopyToIPod &w, const QStringList &paths, bool *accepted = nullptr)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    data.setUrls(urls);
    QWidget *viewport = w.grdImport()->viewport();
    const QPoint at = viewport->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    if (accepted)
        *accepted = enter.isAccepted();
    if (!enter.isAccepted())
        return;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &dropped);
}

// Lets the windows closed meanwhile go.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The main window opens the Copy to iPod window through its To iPod button.
frmCopyToIPod *openThroughToolbar(frmMain &w)
{
    toolbarButton(w, QStringLiteral("ToIPod"))->trigger();
    return toipod::openCopyToIPodWindow();
}

class CopyToIPodWindowTest : public ::testing::Test {
protected:
    void SetUp() override { setLastBrowsedFolder(QString()); }
    void TearDown() override
    {
        platform::setFaultHook({});
        testutil::closeProgressWindow();
    }

    PCFiles pc;
    platform::ScriptedFileDialogs dialogs;
};

// A reader whose library cannot be used.
class UnusableReader : public IMP3TagReader {
public:
    void setFileName(const QString &) override {}
    bool isWrapperUsable() override { return false; }
    QString getTitle() override { return {}; }
    QString getArtist() override { return {}; }
    QString getAlbum() override { return {}; }
    QString getGenre() override { return {}; }
    QString getBitrate() override { return {}; }
    QString getTrack() override { return {}; }
    qint32 getLength() override { return 0; }
};

// TagLib's reader, except that reading a file named in `failOn` fails the way `fail` does.
class FailingReader : public IMP3TagReader {
public:
    FailingReader(QStringList failOn, std::function<void()> fail) : m_failOn(std::move(failOn)), m_fail(std::move(fail)) {}
    void setFileName(const QString &name) override
    {
        if (m_failOn.contains(QFileInfo(name).fileName()))
            m_fail();
        m_real.setFileName(name);
    }
    bool isWrapperUsable() override { return true; }
    QString getTitle() override { return m_real.getTitle(); }
    QString getArtist() override { return m_real.getArtist(); }
    QString getAlbum() override { return m_real.getAlbum(); }
    QString getGenre() override { return m_real.getGenre(); }
    QString getBitrate() override { return m_real.getBitrate(); }
    QString getTrack() override { return m_real.getTrack(); }
    qint32 getLength() override { return m_real.getLength(); }

private:
    QStringList m_failOn;
    std::function<void()> m_fail;
    clsTagLibMP3Wrapper m_real;
};

}  // namespace

TEST_F(CopyToIPodWindowTest, OpensFromToIPodWithItsControlsAndTextsWhole)
{
    StartedWindow s;
    frmMain &main = *s.window;
    EXPECT_TRUE(toolbarButton(main, QStringLiteral("ToIPod"))->isEnabled());
    frmCopyToIPod *w = openThroughToolbar(main);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), kCaption);
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->model()->rowCount(), 0);
    // 10530 by 8040 twips, resizable; the list follows the window less 75 twips on either side.
    EXPECT_EQ(w->size(), QSize(702, 536));
    w->resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->grdImport()->width(), 890);
    EXPECT_EQ(w->tipLabel()->width(), 890);
    EXPECT_GT(w->grdImport()->height(), 700 - 200);
    w->resize(702, 536);
    // Centred on the main window.
    EXPECT_LE((w->geometry().center() - main.geometry().center()).manhattanLength(), 5);

    struct Button {
        const char *key, *caption, *tip;
    };
    const Button buttons[] = {{"import", "Copy to iPod  ", "Copy the list of music onto your iPod"},
                              {"addFile", "Add File...     ", "Add a single file to the import list"},
                              {"addFolder", "Add Folder...    ", "Add a folder(s) to the import list"},
                              {"remove", "Remove Selected  ", ""}};
    const QList<QAction *> actions = w->toolbar()->actions();
    ASSERT_EQ(actions.size(), 4);
    // From the right, so that Remove Selected's (missing) tip comes before any other is shown.
    for (int i = 3; i >= 0; --i) {
        EXPECT_EQ(actions[i]->objectName(), QString::fromLatin1(buttons[i].key));
        EXPECT_EQ(actions[i]->text(), QString::fromLatin1(buttons[i].caption));
        EXPECT_FALSE(actions[i]->icon().isNull());
        EXPECT_EQ(qobject_cast<QToolButton *>(w->toolbar()->widgetForAction(actions[i]))->text(),
                  QString::fromLatin1(buttons[i].caption));
        // The tip the button shows when the mouse rests on it; Remove Selected has none.
        QWidget *button = w->toolbar()->widgetForAction(actions[i]);
        QToolTip::hideText();
        QHelpEvent rest(QEvent::ToolTip, button->rect().center(), button->mapToGlobal(button->rect().center()));
        QCoreApplication::sendEvent(button, &rest);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), QString::fromLatin1(buttons[i].tip)) << buttons[i].key;
        QToolTip::hideText();
    }
    EXPECT_FALSE(w->toolbarButton(QStringLiteral("import"))->isEnabled());
    EXPECT_TRUE(w->toolbarButton(QStringLiteral("REMOVE"))->isEnabled());

    // Columns 0 to 8 an inch wide, the exact figures hidden.
    const QStringList headers{QStringLiteral("Title (F2)"), QStringLiteral("Artist (F3)"), QStringLiteral("Album (F4)"),
                              QStringLiteral("Genre (F5)"), QStringLiteral("Track Nbr (F6)"), QStringLiteral("Bitrate"),
                              QStringLiteral("Length"), QStringLiteral("File Size"), QStringLiteral("FileName")};
    for (int c = 0; c < 11; ++c) {
        if (c < 9) {
            EXPECT_EQ(w->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
            EXPECT_EQ(w->grdImport()->columnWidth(c), 96) << c;
        } else {
            EXPECT_TRUE(w->grdImport()->isColumnHidden(c)) << c;
        }
    }
    EXPECT_EQ(w->grdImport()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(w->grdImport()->viewport()->acceptDrops());
    EXPECT_TRUE(w->tipLabel()->text().startsWith(QStringLiteral("Tip: You can drop multiple files and folders from the file manager")));
    EXPECT_EQ(w->statusPanel(1), QStringLiteral("0 songs"));
    EXPECT_EQ(w->statusPanel(2), QStringLiteral("Selected: 0 songs"));
    EXPECT_EQ(w->statusPanel(3), QStringLiteral("Play time: 00:00:00"));
    EXPECT_EQ(w->statusPanel(4), QStringLiteral("Size: 0MB"));
    testutil::saveShot(w, QStringLiteral("copytoipod-empty.png"));
    EXPECT_EQ(testutil::clippedTexts(w), QStringList());

    // To iPod again shows the same window with its list.
    w->addFiles({pc.path("one/a.mp3")});
    EXPECT_EQ(openThroughToolbar(main), w);
    EXPECT_EQ(w->model()->rowCount(), 1);

    // The tag dialog: a fixed tool window without a close box, its texts whole.
    frmGetInfo *dialog = w->getInfo();
    EXPECT_TRUE(dialog->windowFlags() & Qt::Tool);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    onNextModal<frmGetInfo>([w](frmGetInfo *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Tarvex - Change Track Number"));
        EXPECT_EQ(d->label()->text(), QStringLiteral("Enter the new Track Number:"));
        EXPECT_EQ(d->txtValue()->text(), QStringLiteral("01"));
        EXPECT_EQ(d->cmdChange()->toolTip(), QStringLiteral("Click here to set the new value"));
        EXPECT_LE((d->geometry().center() - w->geometry().center()).manhattanLength(), 5);
        // The window manager's close does not leave it.
        d->close();
        EXPECT_TRUE(d->isVisible());
        testutil::saveShot(d, QStringLiteral("getinfo.png"));
        EXPECT_EQ(testutil::clippedTexts(d), QStringList());
    });
    selectRows(*w, {0});
    QTest::keyClick(w->grdImport(), Qt::Key_F6);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CopyToIPodWindowTest, TheCommandRefusesWhenTheTagReaderCannotBeUsed)
{
    StartedWindow s;
    UnusableReader reader;
    EXPECT_EQ(toipod::runToIPodCommand(s.window.get(), *s.window->iTunesDB(), {}, &reader), nullptr);
    EXPECT_EQ(toipod::openCopyToIPodWindow(), nullptr);
    ASSERT_EQ(s.messages.shown().size(), 1);
    EXPECT_EQ(s.messages.shown().first().icon, MessageIcon::Error);
    EXPECT_EQ(s.messages.lastText(), tagReaderMissingMessage());
}

TEST_F(CopyToIPodWindowTest, AddFolderAsksAboutSubfoldersAndReportsUnreadableFiles)
{
    StartedWindow s;
    frmCopyToIPod *w = openThroughToolbar(*s.window);
    ASSERT_NE(w, nullptr);
    QStringList captions;
    QObject::connect(w, &QWidget::windowTitleChanged, w, [&captions](const QString &title) { captions << title; });

    // No: only the MP3 files right inside, found without regard to case; no file list gathered.
    dialogs.queueAnswer(pc.path("one"));
    s.messages.queueAnswer(MessageAnswer::No);
    w->toolbarButton(QStringLiteral("addFolder"))->trigger();
    ASSERT_EQ(dialogs.opened().size(), 1);
    EXPECT_TRUE(dialogs.opened().first().folderChooser);
    EXPECT_EQ(dialogs.opened().first().owner, w);
    ASSERT_EQ(s.messages.shown().size(), 1);
    EXPECT_EQ(s.messages.shown().first().icon, MessageIcon::Question);
    EXPECT_EQ(s.messages.shown().first().buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("Do you want to search subfolders of ") + pc.path("one"));
    QStringList names = column(*w, ImportColumn::FileName);
    names.sort();
    EXPECT_EQ(names, (QStringList{pc.path("one/B.MP3"), pc.path("one/a.mp3")}));
    EXPECT_FALSE(captions.contains(QStringLiteral("Getting file list...")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Reading file (1\\2)")));
    EXPECT_EQ(w->windowTitle(), kCaption);
    EXPECT_TRUE(w->toolbarButton(QStringLiteral("import"))->isEnabled());
    EXPECT_EQ(w->statusPanel(1), QStringLiteral("2 songs"));
    const int bravo = static_cast<int>(column(*w, ImportColumn::Title).indexOf(QStringLiteral("Bravo")));
    ASSERT_GE(bravo, 0);
    EXPECT_EQ(w->model()->cell(bravo, ImportColumn::Track), QStringLiteral("02"));
    EXPECT_EQ(w->model()->cell(bravo, ImportColumn::Length), QStringLiteral("0:04"));

    // Yes: the deepest folder first; the text file named .mp3 reported once, at the end.
    captions.clear();
    QString report;
    onNextModal<frmMessage>([&report](frmMessage *m) {
        report = m->findChild<QPlainTextEdit *>()->toPlainText();
        m->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
    });
    dialogs.queueAnswer(pc.path("one"));
    s.messages.queueAnswer(MessageAnswer::Yes);
    w->addFolder();
    EXPECT_EQ(report, QStringLiteral("The following files couldn't be read:\n") + pc.path("one/deep/bad.mp3") + QLatin1Char('\n'));
    ASSERT_EQ(w->model()->rowCount(), 5);
    EXPECT_EQ(w->model()->cell(2, ImportColumn::FileName), pc.path("one/deep/c.mp3"));
    EXPECT_EQ(captions.first(), QStringLiteral("Getting file list..."));
    EXPECT_TRUE(captions.contains(QStringLiteral("Reading file (4\\4)")));
    EXPECT_EQ(w->windowTitle(), kCaption);
    EXPECT_EQ(w->statusPanel(1), QStringLiteral("5 songs"));

    // A cancelled chooser adds nothing and asks nothing.
    const qsizetype asked = s.messages.shown().size();
    w->addFolder();
    EXPECT_EQ(w->model()->rowCount(), 5);
    EXPECT_EQ(s.messages.shown().size(), asked);
}

TEST_F(CopyToIPodWindowTest, AddFileTakesSeveralFilesInTheDialogsOrder)
{
    StartedWindow s;
    frmCopyToIPod *w = openThroughToolbar(*s.window);
    ASSERT_NE(w, nullptr);
    dialogs.queueAnswer(pc.path("loose/g.mp3") + QLatin1Char('\n') + pc.path("one/a.mp3"));
    w->toolbarButton(QStringLiteral("addFile"))->trigger();
    ASSERT_EQ(dialogs.opened().size(), 1);
    EXPECT_FALSE(dialogs.opened().first().folderChooser);
    EXPECT_EQ(dialogs.opened().first().filter,
              QStringLiteral("Music files (*.mp3 *.m4a *.m4b *.wav *.aif *.aiff);;MP3 files (*.mp3)"));
    EXPECT_EQ(column(*w, ImportColumn::Title), (QStringList{QStringLiteral("G"), QStringLiteral("Alpha")}));
    // Cancelled: nothing, and no message.
    w->addFile();
    EXPECT_EQ(w->model()->rowCount(), 2);
    EXPECT_TRUE(s.messages.shown().isEmpty());
}

// Adding a row that fails for another reason than an unreadable file ends the add at that file,
// keeps the rows before it and names the failure; an unreadable file is still only reported.
TEST_F(CopyToIPodWindowTest, AFailureWhileAddingEndsTheAddAndIsTold)
{
    StartedWindow s;
    frmCopyToIPod *w = openThroughToolbar(*s.window);
    ASSERT_NE(w, nullptr);
    struct Case {
        const char *name;
        std::function<void()> fail;
        QString message;
    };
    const Case cases[] = {
        {"another failure", [] { throw std::runtime_error("the tag is damaged"); },
         QStringLiteral("An error occured while adding a song to the list - the tag is damaged (51)")},
        {"out of memory", [] { throw std::bad_alloc(); },
         QStringLiteral("An error occured while adding a song to the list - Out of memory (7)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w->model()->removeRows({0, 1, 2, 3, 4, 5});
        s.messages.clear();
        FailingReader reader({QStringLiteral("B.MP3"), QStringLiteral("d.mp3")}, c.fail);
        w->model()->setTagReader(&reader);
        // Through Add File: the rows before the failing file stay, the ones after it are not added,
        // and the unreadable file before it is reported as ever.
        QString report;
        onNextModal<frmMessage>([&report](frmMessage *m) { report = m->findChild<QPlainTextEdit *>()->toPlainText(); });
        dialogs.queueAnswer(QStringList{pc.path("one/a.mp3"), pc.path("one/deep/bad.mp3"), pc.path("one/B.MP3"),
                                        pc.path("loose/e.mp3")}.join(QLatin1Char('\n')));
        w->toolbarButton(QStringLiteral("addFile"))->trigger();
        EXPECT_EQ(column(*w, ImportColumn::Title), QStringList{QStringLiteral("Alpha")});
        ASSERT_EQ(s.messages.shown().size(), 1);
        EXPECT_EQ(s.messages.shown().at(0).icon, MessageIcon::Error);
        EXPECT_EQ(s.messages.shown().at(0).text, c.message);
        EXPECT_EQ(report, QStringLiteral("The following files couldn't be read:\n") + pc.path("one/deep/bad.mp3") + QLatin1Char('\n'));
        EXPECT_EQ(w->statusPanel(1), QStringLiteral("1 songs"));
        EXPECT_FALSE(w->isAdding());
        // A dropped folder ends the same way, and the drop's files after it are not added.
        s.messages.clear();
        drop(*w, {pc.path("two"), pc.path("loose/e.mp3")});
        ASSERT_EQ(s.messages.shown().size(), 1);
        EXPECT_EQ(s.messages.shown().at(0).text, c.message);
        EXPECT_EQ(column(*w, ImportColumn::Title), QStringList{QStringLiteral("Alpha")});
        EXPECT_EQ(w->windowTitle(), kCaption);
        EXPECT_FALSE(w->isAdding());
        w->model()->setTagReader(nullptr);
    }
}

TEST_F(CopyToIPodWindowTest, DropsTakeFoldersWithSubfoldersThenTheFiles)
{
    StartedWindow s;
    frmCopyToIPod *w = openThroughToolbar(*s.window);
    ASSERT_NE(w, nullptr);
    onNextModal<frmMessage>([](frmMessage *m) { m->accept(); });  // bad.mp3
    // Two folders and three files, the files dropped first: folders are added as they come, the
    // files after them in drop order; a path with ".mp3" inside its folder's name counts as MP3.
    drop(*w, {pc.path("loose/f.mp3"), pc.path("one"), pc.path("loose/music.mp3.files/h.wav"), pc.path("two"),
              pc.path("loose/e.mp3"), pc.path("one/notes.txt")});
    QStringList files = column(*w, ImportColumn::FileName);
    ASSERT_EQ(files.size(), 7);
    EXPECT_EQ(files[0], pc.path("one/deep/c.mp3"));
    QStringList firstFolder = files.mid(1, 2);
    firstFolder.sort();
    EXPECT_EQ(firstFolder, (QStringList{pc.path("one/B.MP3"), pc.path("one/a.mp3")}));
    EXPECT_EQ(files.mid(3), (QStringList{pc.path("two/d.mp3"), pc.path("loose/f.mp3"),
                                         pc.path("loose/music.mp3.files/h.wav"), pc.path("loose/e.mp3")}));
    // No question for a dropped folder.
    EXPECT_TRUE(s.messages.shown().isEmpty());
    EXPECT_EQ(w->statusPanel(1), QStringLiteral("7 songs"));

    // Only local files are taken.
    bool accepted = true;
    drop(*w, {QStringLiteral("https://example.org/song.mp3")}, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(w->model()->rowCount(), 7);
}

TEST_F(CopyToIPodWindowTest, FunctionKeysEditTheSelectedRows)
{
    StartedWindow s;
    frmCopyToIPod *w = openThroughToolbar(*s.window);
    ASSERT_NE(w, nullptr);
    w->addFiles({pc.path("loose/e.mp3"), pc.path("loose/f.mp3"), pc.path("loose/g.mp3"), pc.path("one/a.mp3")});
    ASSERT_EQ(w->model()->rowCount(), 4);
    QWidget *list = w->grdImport();
    list->setFocus();

    // Shift, Ctrl or Alt with F2: no dialog at all.
    for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        selectRows(*w, {0});
        QTest::keyClick(list, Qt::Key_F2, held);
    }
    EXPECT_EQ(w->findChild<frmGetInfo *>(), nullptr);

    // Each key writes its column of every selected row, the value as typed.
    struct Edit {
        Qt::Key key;
        int column;
        const char *name;
        const char *value;
    };
    const Edit edits[] = {{Qt::Key_F2, 0, "Title", "Same Title"},  {Qt::Key_F3, 1, "Artist", "Ünïcode Artist"},
                          {Qt::Key_F4, 2, "Album", "An Album"},    {Qt::Key_F5, 3, "Genre", "Jazz"},
                          {Qt::Key_F6, 4, "Track Number", "7"}};
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.name);
        const QStringList before = column(*w, e.column);
        selectRows(*w, {1, 3});
        int opened = 0;
        onNextModal<frmGetInfo>(
            [&](frmGetInfo *d) {
                EXPECT_EQ(d->windowTitle(), QStringLiteral("Tarvex - Change ") + QLatin1String(e.name));
                EXPECT_EQ(d->txtValue()->text(), before[1]);  // the focused row's value
                d->txtValue()->clear();
                d->txtValue()->insert(QString::fromUtf8(e.value));
                QTest::keyClick(d->txtValue(), Qt::Key_Return);
            },
            &opened);
        QTest::keyClick(list, e.key);
        EXPECT_EQ(opened, 1);
        QStringList expected = before;
        expected[1] = expected[3] = QString::fromUtf8(e.value);
        EXPECT_EQ(column(*w, e.column), expected);
    }

    // ESC, and Ok on an empty box, change nothing.
    const QStringList titles = column(*w, 0);
    selectRows(*w, {0, 1, 2});
    onNextModal<frmGetInfo>([](frmGetInfo *d) {
        QTest::keyClicks(d->txtValue(), QStringLiteral("Lost"));
        QTest::keyClick(d->txtValue(), Qt::Key_Escape);
    });
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_EQ(w->getInfo()->dataValue, QString());
    onNextModal<frmGetInfo>([](frmGetInfo *d) {
        d->txtValue()->clear();
        d->cmdChange()->click();
    });
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_EQ(column(*w, 0), titles);

    // F6 refuses what is not a whole number from 0 to 65535, and stays open for a correction.
    const QStringList tracks = column(*w, 4);
    for (const char *refused : {"abc", "65536", "-1", "3/12"}) {
        SCOPED_TRACE(refused);
        s.messages.clear();
        bool stayed = false;
        onNextModal<frmGetInfo>([&](frmGetInfo *d) {
            d->txtValue()->setText(QString::fromLatin1(refused));
            QTest::keyClick(d->txtValue(), Qt::Key_Return);
            stayed = d->isVisible();
            d->txtValue()->setText(QStringLiteral("65535"));
            d->cmdChange()->click();
        });
        selectRows(*w, {2});
        QTest::keyClick(list, Qt::Key_F6);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(s.messages.shown().size(), 1);
        EXPECT_EQ(s.messages.shown().first().icon, MessageIcon::Warning);
        EXPECT_EQ(s.messages.lastText(), QStringLiteral("The track number must be a whole number from 0 to 65535."));
        EXPECT_EQ(w->model()->cell(2, 4), QStringLiteral("65535"));
    }
    EXPECT_EQ(w->model()->cell(0, 4), tracks[0]);

    // Ctrl+A selects every row, and the status bar counts them at once.
    selectRows(*w, {});
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w->getSelectedRows(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(w->statusPanel(2), QStringLiteral("Selected: 4 songs"));
}

TEST_F(CopyToIPodWindowTest, StatusBarFollowsClicksAndRemoveSelected)
{
    StartedWindow s;
    frmCopyToIPod *w = openThroughToolbar(*s.window);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // 3.6 s, 3.6 s and 1.8 s of audio.
    w->addFiles({pc.path("one/a.mp3"), pc.path("two/d.mp3"), pc.path("loose/e.mp3")});
    ASSERT_EQ(w->model()->rowCount(), 3);
    // A click on a row, then a Shift+click on another.
    QTreeView *list = w->grdImport();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(w->model()->index(0, 0)).center());
    EXPECT_EQ(w->getSelectedRows(), QList<int>{1});
    EXPECT_EQ(w->statusPanel(2), QStringLiteral("Selected: 1 songs"));
    EXPECT_EQ(w->statusPanel(3), QStringLiteral("Play time: 00:00:04"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, list->visualRect(w->model()->index(2, 0)).center());
    EXPECT_EQ(w->getSelectedRows(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(w->statusPanel(1), QStringLiteral("3 songs"));
    EXPECT_EQ(w->statusPanel(2), QStringLiteral("Selected: 3 songs"));
    EXPECT_EQ(w->statusPanel(3), QStringLiteral("Play time: 00:00:10"));
    EXPECT_EQ(w->statusPanel(4), QStringLiteral("Size: 0MB"));  // each 0 MB after rounding
    testutil::saveShot(w, QStringLiteral("copytoipod-rows.png"));
    EXPECT_EQ(testutil::clippedTexts(w), QStringList());

    selectRows(*w, {0, 2});
    w->toolbarButton(QStringLiteral("remove"))->trigger();
    EXPECT_EQ(column(*w, 0), QStringList{QStringLiteral("Delta")});
    EXPECT_EQ(w->statusPanel(1), QStringLiteral("1 songs"));
    EXPECT_EQ(w->statusPanel(2), QStringLiteral("Selected: 0 songs"));
    // Removing every row leaves "import" enabled.
    selectRows(*w, {0});
    w->removeSelected();
    EXPECT_EQ(w->model()->rowCount(), 0);
    EXPECT_TRUE(w->toolbarButton(QStringLiteral("import"))->isEnabled());
}

// While a folder is read, the list is neither copied nor cut; closing the window stops the add.
TEST_F(CopyToIPodWindowTest, AnAddInProgressHoldsOffTheRunTheRemovalAndTheClose)
{
    StartedWindow s;
    frmCopyToIPod *w = openThroughToolbar(*s.window);
    ASSERT_NE(w, nullptr);
    w->addFiles({pc.path("one/a.mp3")});
    const QByteArray database = testutil::readFile(s.window->iTunesDB()->databasePath());
    bool checked = false;
    QObject::connect(w, &QWidget::windowTitleChanged, w, [&](const QString &title) {
        if (title != QStringLiteral("Reading file (2\\4)"))
            return;
        checked = true;
        EXPECT_TRUE(w->isAdding());
        EXPECT_FALSE(w->toolbarButton(QStringLiteral("import"))->isEnabled());
        EXPECT_FALSE(w->toolbarButton(QStringLiteral("remove"))->isEnabled());
        // Even when called, they do nothing now.
        const int rows = w->model()->rowCount();
        selectRows(*w, {0});
        w->copyToIPod();
        w->removeSelected();
        EXPECT_EQ(w->model()->rowCount(), rows);
        EXPECT_TRUE(frmProgress::instance()->isHidden());
    });
    onNextModal<frmMessage>([](frmMessage *m) { m->accept(); });
    s.messages.queueAnswer(MessageAnswer::Yes);
    w->addFolderContents(pc.path("one"), true);
    EXPECT_TRUE(checked);
    EXPECT_EQ(w->model()->rowCount(), 4);
    EXPECT_TRUE(w->toolbarButton(QStringLiteral("import"))->isEnabled());
    EXPECT_TRUE(w->toolbarButton(QStringLiteral("remove"))->isEnabled());
    EXPECT_EQ(testutil::readFile(s.window->iTunesDB()->databasePath()), database);

    // Closed in the middle of an add (after the unreadable file of the subfolder): the add stops
    // before the next file, reports nothing, and the window goes.
    QPointer<frmCopyToIPod> window = w;
    const int rowsBefore = w->model()->rowCount();
    int rowsAtClose = -1;
    QObject::connect(w, &QWidget::windowTitleChanged, w, [w, &rowsAtClose](const QString &title) {
        if (title == QStringLiteral("Reading file (3\\4)")) {
            rowsAtClose = w->model()->rowCount();
            w->close();
            EXPECT_TRUE(w->isVisible());
        }
    });
    int reports = 0;
    QTimer reportWatch;
    reportWatch.setInterval(5);
    QObject::connect(&reportWatch, &QTimer::timeout, [&reports] {
        if (auto *message = qobject_cast<frmMessage *>(QApplication::activeModalWidget())) {
            ++reports;
            message->accept();
        }
    });
    reportWatch.start();
    w->addFolderContents(pc.path("one"), false);
    EXPECT_EQ(rowsAtClose, rowsBefore + 1);  // c.mp3; bad.mp3 was not readable
    if (window) {
        EXPECT_EQ(window->model()->rowCount(), rowsAtClose);
    }
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(toipod::openCopyToIPodWindow(), nullptr);
    EXPECT_EQ(reports, 0);
}

namespace {

// The main window started on an iPod that lies at `root`, as the program finds it from its own
// folder <root>/Tarvex, with the program's controller.
struct MainOn {
    explicit MainOn(const QString &root)
    {
        QDir(root).mkpath(QStringLiteral("Tarvex"));
        program = std::make_unique<ProgramOn>(root + QStringLiteral("/Tarvex"));
        window = std::make_unique<frmMain>();
        controller = std::make_unique<MainController>(*window);
        started = window->beginITunesDBParse();
        window->show();
    }
    clsITunesDB &db() { return *window->iTunesDB(); }

    platform::ScriptedMessageBox messages;
    std::unique_ptr<ProgramOn> program;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<MainController> controller;
    bool started = false;
};

bool makeDemoIPod(const QString &folder)
{
    const testutil::CliRun made = testutil::runProgram(QStringLiteral(TARVEX_MAKE_DEMO_IPOD), {folder}, 60000);
    if (made.exitCode != 0) {
        ADD_FAILURE() << made.outText().toStdString() << made.errText().toStdString();
        return false;
    }
    return true;
}

// Adds three songs, edits the first one's title (F2) and the track of the last two (F6), and
// starts the run with the "import" button. The sources, in list order.
QStringList addEditAndCopy(frmCopyToIPod &w, const PCFiles &pc)
{
    const QStringList sources{pc.path("one/a.mp3"), pc.path("one/B.MP3"), pc.path("two/d.mp3")};
    w.addFiles(sources);
    EXPECT_EQ(w.model()->rowCount(), 3);
    selectRows(w, {0});
    onNextModal<frmGetInfo>([](frmGetInfo *d) {
        d->txtValue()->setText(QStringLiteral("Alpha, edited"));
        d->cmdChange()->click();
    });
    QTest::keyClick(w.grdImport(), Qt::Key_F2);
    selectRows(w, {1, 2});
    onNextModal<frmGetInfo>([](frmGetInfo *d) {
        d->txtValue()->setText(QStringLiteral("9"));
        d->cmdChange()->click();
    });
    QTest::keyClick(w.grdImport(), Qt::Key_F6);
    w.toolbarButton(QStringLiteral("import"))->trigger();
    return sources;
}

// The run's songs are in the database as edited, libgpod reads them alike, their files on the iPod
// are the sources byte for byte, and the main window lists them.
void expectCopied(MainOn &m, const QStringList &sources, int songsBefore)
{
    clsITunesDB &db = m.db();
    ASSERT_EQ(db.nbrIPodSongs, songsBefore + 3);
    const QStringList titles{QStringLiteral("Alpha, edited"), QStringLiteral("Bravo"), QStringLiteral("Delta")};
    const QStringList artists{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Dee")};
    const QList<qint32> tracks{1, 9, 9};
    QString error;
    const std::optional<gpodpeer::PeerDatabase> peer = gpodpeer::readDatabase(db.databasePath(), &error);
    ASSERT_TRUE(peer.has_value()) << error.toStdString();
    ASSERT_EQ(peer->songs.size(), songsBefore + 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        const clsSong &song = db.getSong(songsBefore + i);
        EXPECT_EQ(song.Title, titles[i]);
        EXPECT_EQ(song.Artist, artists[i]);
        EXPECT_EQ(song.trackNbr, tracks[i]);
        EXPECT_EQ(song.length, 4);
        const gpodpeer::PeerSong &theirs = peer->songs[songsBefore + i];
        EXPECT_EQ(theirs.title, titles[i]);
        EXPECT_EQ(theirs.artist, artists[i]);
        EXPECT_EQ(theirs.trackNr, tracks[i]);
        const std::optional<QString> file = platform::resolveIPodPath(db.ipodRoot(), song.filename);
        ASSERT_TRUE(file.has_value());
        EXPECT_TRUE(file->contains(QStringLiteral("/iPod_Control/Music/"), Qt::CaseInsensitive)) << file->toStdString();
        EXPECT_EQ(testutil::readFile(*file), testutil::readFile(sources[i]));
    }
    // The main window was refreshed: its All Songs list has the new songs.
    m.window->displayPlaylistSongs(0);
    EXPECT_EQ(model(*m.window)->rowCount(), songsBefore + 3);
}

}  // namespace

TEST_F(CopyToIPodWindowTest, RunOnTheDemoIPodWithItsRefusalsAndAFailingCopy)
{
    QTemporaryDir ipod;
    ASSERT_TRUE(makeDemoIPod(ipod.path()));
    MainOn m(ipod.path());
    ASSERT_TRUE(m.started);
    const int songsBefore = m.db().nbrIPodSongs;
    const QByteArray database = testutil::readFile(m.db().databasePath());

    // Refused before anything is queued: more than 5000 rows, then too little free space. The
    // window stays with its list.
    frmCopyToIPod *w = openThroughToolbar(*m.window);
    ASSERT_NE(w, nullptr);
    w->addFiles(QStringList(5001, pc.path("loose/e.mp3")));
    ASSERT_EQ(w->model()->rowCount(), 5001);
    w->toolbarButton(QStringLiteral("import"))->trigger();
    EXPECT_EQ(m.messages.lastText(), QStringLiteral("Sorry, in this version of Tarvex you may only copy up to 5000 files at once!"));
    EXPECT_EQ(m.messages.shown().last().icon, MessageIcon::Information);
    selectRows(*w, {0});
    w->removeSelected();
    w->setFreeSpaceProbe([](const QString &) { return std::optional<qint64>(9 * 1048576 + 1048575); });
    w->toolbarButton(QStringLiteral("import"))->trigger();
    EXPECT_EQ(m.messages.lastText(), QStringLiteral("You would have less than 10MB free space after copying the files to "
                                                    "your iPod.  Please select fewer songs or make some more free space first."));
    EXPECT_EQ(toipod::openCopyToIPodWindow(), w);
    EXPECT_EQ(w->model()->rowCount(), 5000);
    EXPECT_TRUE(frmProgress::instance()->isHidden());
    EXPECT_EQ(testutil::readFile(m.db().databasePath()), database);
    w->close();
    settle();
    EXPECT_EQ(toipod::openCopyToIPodWindow(), nullptr);

    // A copy that fails half way: the error is shown, the progress window and the Copy to iPod
    // window close, and the database stays as it was.
    w = openThroughToolbar(*m.window);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->model()->rowCount(), 0);  // a fresh list
    const QString failing = pc.path("one/B.MP3");
    platform::setFaultHook([failing](platform::FileOp op, const QString &path) {
        return op == platform::FileOp::Copy && path == failing;
    });
    m.messages.clear();
    addEditAndCopy(*w, pc);
    platform::setFaultHook({});
    settle();
    EXPECT_EQ(toipod::openCopyToIPodWindow(), nullptr);
    EXPECT_TRUE(frmProgress::instance()->isHidden());
    ASSERT_FALSE(m.messages.shown().isEmpty());
    EXPECT_EQ(m.messages.shown().last().icon, MessageIcon::Error);
    EXPECT_EQ(testutil::readFile(m.db().databasePath()), database);
    EXPECT_EQ(m.db().nbrIPodSongs, songsBefore);
    EXPECT_EQ(testutil::filesBelow(ipod.path() + QStringLiteral("/iPod_Control/Music")).size(), songsBefore);

    // The run to the end. Closing the window while it writes is refused; the run closes it.
    w = openThroughToolbar(*m.window);
    ASSERT_NE(w, nullptr);
    m.messages.clear();
    // Meanwhile the main window's commands that update the iPod wait.
    bool closeRefused = false;
    const QMetaObject::Connection closing =
        QObject::connect(&m.db(), &clsITunesDB::songFileCopying, w, [w, &m, &closeRefused](const QString &) {
            EXPECT_TRUE(w->isRunning());
            EXPECT_FALSE(w->toolbarButton(QStringLiteral("addFolder"))->isEnabled());
            EXPECT_FALSE(m.window->isCommandAvailable(MainCommand::Delete));
            EXPECT_FALSE(m.window->isCommandAvailable(MainCommand::ToIPod));
            closeRefused = !w->close() && w->isVisible();
        });
    const QStringList sources = addEditAndCopy(*w, pc);
    QObject::disconnect(closing);
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(m.window->isCommandAvailable(MainCommand::Delete));
    EXPECT_TRUE(m.window->isCommandAvailable(MainCommand::ToIPod));
    settle();
    EXPECT_EQ(toipod::openCopyToIPodWindow(), nullptr);
    EXPECT_TRUE(m.messages.shown().isEmpty()) << m.messages.lastText().toStdString();
    // The progress window's list begins with the transfer and a line per file, then the report.
    QStringList lines = testutil::progressLines();
    for (QString &line : lines)
        line = line.trimmed();
    EXPECT_TRUE(frmProgress::instance()->isVisible());
    // The Copy to iPod window that started the run has closed: the progress window stays above
    // the main window, at the front.
    ASSERT_NE(frmProgress::instance()->windowHandle(), nullptr);
    EXPECT_EQ(frmProgress::instance()->windowHandle()->transientParent(), m.window->windowHandle());
    EXPECT_TRUE(testutil::becomesActive(frmProgress::instance()));
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("Transferring files to iPod..."), QStringLiteral("a.mp3"),
                                            QStringLiteral("B.MP3"), QStringLiteral("d.mp3")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Selected Songs: 3"))) << lines.join(QLatin1Char('|')).toStdString();
    expectCopied(m, sources, songsBefore);
    EXPECT_EQ(QFile(m.db().backupPath()).exists(), true);
}

TEST_F(CopyToIPodWindowTest, RunOnAFat32IPod)
{
    ASSERT_EQ(testutil::Fat32Volume::unavailableReason(), QString());
    testutil::Fat32Volume volume;
    ASSERT_EQ(volume.create(), QString());
    const QString root = volume.mountPoint();
    {
        // The demo iPod's database and song folders (its own 55 MB of song files stay behind).
        QTemporaryDir demo;
        ASSERT_TRUE(makeDemoIPod(demo.path()));
        const QString itunes = QStringLiteral("/iPod_Control/iTunes/");
        ASSERT_TRUE(QDir().mkpath(root + itunes));
        for (const QString &name : QDir(demo.path() + itunes).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(demo.path() + itunes + name, root + itunes + name)) << name.toStdString();
        for (const QString &folder : QDir(demo.path() + QStringLiteral("/iPod_Control/Music")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/iPod_Control/Music/") + folder));
    }
    {
        MainOn m(root);
        ASSERT_TRUE(m.started);
        const int songsBefore = m.db().nbrIPodSongs;
        frmCopyToIPod *w = openThroughToolbar(*m.window);
        ASSERT_NE(w, nullptr);
        // fusefat tells no sizes: the free-space check is passed over.
        const QStringList sources = addEditAndCopy(*w, pc);
        settle();
        EXPECT_EQ(toipod::openCopyToIPodWindow(), nullptr);
        EXPECT_TRUE(m.messages.shown().isEmpty()) << m.messages.lastText().toStdString();
        expectCopied(m, sources, songsBefore);
        testutil::closeProgressWindow();
    }
    EXPECT_EQ(volume.check(), QString());
}

// The new database is in place but cannot be read again: told as a failed start-up read, and the
// program ends, as after a failed removal.
TEST_F(CopyToIPodWindowTest, AFailedRereadAfterTheRunEndsTheProgram)
{
    StartedWindow s;
    frmCopyToIPod *w = openThroughToolbar(*s.window);
    ASSERT_NE(w, nullptr);
    QList<int> exitCodes;
    QObject::connect(s.controller.get(), &MainController::programMustEnd, [&exitCodes](int code) { exitCodes << code; });
    w->addFiles({pc.path("one/a.mp3")});
    const QString database = s.window->iTunesDB()->databasePath();
    // Once the new database is swapped in, the database can no longer be opened.
    bool swapped = false;
    platform::setFaultHook([&swapped, database](platform::FileOp op, const QString &path) {
        if (op == platform::FileOp::Rename && path == database)
            swapped = true;
        return swapped && op == platform::FileOp::Open && path == database;
    });
    w->toolbarButton(QStringLiteral("import"))->trigger();
    platform::setFaultHook({});
    settle();
    EXPECT_EQ(exitCodes, QList<int>{1});
    EXPECT_EQ(toipod::openCopyToIPodWindow(), nullptr);
    EXPECT_TRUE(frmProgress::instance()->isHidden());
    ASSERT_FALSE(s.messages.shown().isEmpty());
    EXPECT_EQ(s.messages.shown().last().icon, MessageIcon::Error);
    // The write itself went through: libgpod reads the new song.
    QString error;
    const std::optional<gpodpeer::PeerDatabase> peer = gpodpeer::readDatabase(database, &error);
    ASSERT_TRUE(peer.has_value()) << error.toStdString();
    EXPECT_EQ(peer->songs.last().title, QStringLiteral("Alpha"));
}

// A run asked for while the main window deletes songs (its progress lets events through) waits:
// the window says why and keeps its list.
TEST_F(CopyToIPodWindowTest, ARunWaitsForADeletionInProgress)
{
    StartedWindow s;
    frmMain &main = *s.window;
    frmCopyToIPod *w = openThroughToolbar(main);
    ASSERT_NE(w, nullptr);
    w->addFiles({pc.path("one/a.mp3")});
    main.displayPlaylistSongs(0);
    selectionModel(main)->select(model(main)->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    bool triedDuringDeletion = false;
    QObject::connect(main.iTunesDB(), &clsITunesDB::songDeleted, w, [w, &triedDuringDeletion](const QString &) {
        if (triedDuringDeletion)
            return;
        triedDuringDeletion = true;
        w->toolbarButton(QStringLiteral("import"))->trigger();
        EXPECT_FALSE(w->isRunning());
    });
    s.messages.queueAnswer(MessageAnswer::Yes);  // delete the song
    toolbarButton(main, QStringLiteral("delete"))->trigger();
    settle();
    EXPECT_TRUE(triedDuringDeletion);
    EXPECT_EQ(main.iTunesDB()->nbrIPodSongs, 5);
    EXPECT_TRUE(std::any_of(s.messages.shown().cbegin(), s.messages.shown().cend(), [](const auto &shown) {
        return shown.text.startsWith(QStringLiteral("Tarvex is already updating the iPod's database."));
    }));
    EXPECT_EQ(toipod::openCopyToIPodWindow(), w);
    EXPECT_EQ(w->model()->rowCount(), 1);
    testutil::closeProgressWindow();
}

namespace {

bool markedDuplicate(const frmCopyToIPod &w, int row)
{
    return w.model()->index(row, 0).data(ImportListModel::DuplicateRole).toBool();
}

int songsTitled(clsITunesDB &db, const QString &title)
{
    int count = 0;
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i)
        count += db.getSong(i).Title == title ? 1 : 0;
    return count;
}

// A song already in the list or on the iPod is marked as it is added; the run asks once about all of
// them: No copies the others, Yes copies them too.
TEST_F(CopyToIPodWindowTest, DuplicatesAreMarkedAndAskedAboutOnce)
{
    QTemporaryDir ipod;
    ASSERT_TRUE(makeDemoIPod(ipod.path()));
    MainOn m(ipod.path());
    ASSERT_TRUE(m.started);

    frmCopyToIPod *w = openThroughToolbar(*m.window);
    ASSERT_NE(w, nullptr);
    w->addFiles({pc.path("two/d.mp3"), pc.path("one/a.mp3"), pc.path("two/d.mp3")});
    ASSERT_EQ(w->model()->rowCount(), 3);
    EXPECT_EQ((QList<bool>{markedDuplicate(*w, 0), markedDuplicate(*w, 1), markedDuplicate(*w, 2)}),
              (QList<bool>{false, false, true}));
    EXPECT_FALSE(w->model()->index(2, 3).data(Qt::ToolTipRole).toString().isEmpty());
    m.messages.clear();
    m.messages.queueAnswer(MessageAnswer::No);
    w->toolbarButton(QStringLiteral("import"))->trigger();
    settle();
    ASSERT_FALSE(m.messages.shown().isEmpty());
    EXPECT_EQ(m.messages.shown().first().icon, MessageIcon::Question);
    EXPECT_EQ(m.messages.shown().first().buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(m.messages.shown().first().text, QStringLiteral("1 songs are already on the iPod. Copy them again?"));
    EXPECT_EQ(songsTitled(m.db(), QStringLiteral("Delta")), 1);
    EXPECT_EQ(songsTitled(m.db(), QStringLiteral("Alpha")), 1);

    // The same folder again: both songs are on the iPod now; Yes copies them again.
    w = openThroughToolbar(*m.window);
    ASSERT_NE(w, nullptr);
    w->addFiles({pc.path("two/d.mp3"), pc.path("one/a.mp3")});
    EXPECT_TRUE(markedDuplicate(*w, 0));
    EXPECT_TRUE(markedDuplicate(*w, 1));
    m.messages.clear();
    m.messages.queueAnswer(MessageAnswer::Yes);
    w->toolbarButton(QStringLiteral("import"))->trigger();
    settle();
    ASSERT_FALSE(m.messages.shown().isEmpty());
    EXPECT_EQ(m.messages.shown().first().text, QStringLiteral("2 songs are already on the iPod. Copy them again?"));
    EXPECT_EQ(songsTitled(m.db(), QStringLiteral("Delta")), 2);
    EXPECT_EQ(songsTitled(m.db(), QStringLiteral("Alpha")), 2);
}

// A click on a column header sorts the rows by it, numbers by value; a second click reverses.
TEST_F(CopyToIPodWindowTest, AClickOnAColumnHeaderSortsTheList)
{
    StartedWindow s;
    frmCopyToIPod *w = openThroughToolbar(*s.window);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // Bravo is track 2, Alpha 1, Delta none; Delta lasts 3.6 s, E 1.8 s.
    w->addFiles({pc.path("one/B.MP3"), pc.path("two/d.mp3"), pc.path("loose/e.mp3"), pc.path("one/a.mp3")});
    EXPECT_EQ(column(*w, 0), (QStringList{"Bravo", "Delta", "E", "Alpha"}));  // the order added
    QHeaderView *header = w->grdImport()->header();
    const auto clickHeader = [header](int section) {
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    clickHeader(ImportColumn::Title);
    EXPECT_EQ(column(*w, 0), (QStringList{"Alpha", "Bravo", "Delta", "E"}));
    clickHeader(ImportColumn::Title);
    EXPECT_EQ(column(*w, 0), (QStringList{"E", "Delta", "Bravo", "Alpha"}));
    clickHeader(ImportColumn::Track);
    EXPECT_EQ(column(*w, 0).mid(2), (QStringList{"Alpha", "Bravo"}));
    // The selection follows its rows.
    selectRows(*w, {3});
    const QString selected = column(*w, 0).at(3);
    clickHeader(ImportColumn::Length);
    ASSERT_EQ(w->getSelectedRows().size(), 1);
    EXPECT_EQ(column(*w, 0).at(w->getSelectedRows().first() - 1), selected);
    EXPECT_EQ(column(*w, 0).first(), QStringLiteral("E"));
}

}  // namespace
