// The Qt message box, file dialogs and desktop "open", driven for real on the offscreen platform.
#include "platform/qt/qtdesktop.h"
#include "platform/qt/qtfiledialogs.h"
#include "platform/qt/qtmessagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QList<QMessageBox::StandardButton> buttons;
};

// Waits for the modal box, notes what it shows and presses `press`.
SeenBox showAndPress(MessageIcon icon, const QString &text, MessageButtons buttons, QMessageBox::StandardButton press,
                     MessageAnswer *answer)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.format = box->textFormat();
        for (QAbstractButton *button : box->buttons())
            seen.buttons.append(box->standardButton(button));
        std::sort(seen.buttons.begin(), seen.buttons.end());
        box->button(press)->click();
    });
    poll.start();
    platform::QtMessageBox messageBox;
    *answer = messageBox.show(icon, text, buttons);
    return seen;
}

TEST(QtMessageBox, QuestionsOfferYesAndNo)
{
    for (const auto press : {QMessageBox::Yes, QMessageBox::No}) {
        MessageAnswer answer = MessageAnswer::Ok;
        const SeenBox seen = showAndPress(MessageIcon::Question, QStringLiteral("Delete 2 songs?"), MessageButtons::YesNo,
                                          press, &answer);
        EXPECT_EQ(seen.caption, QStringLiteral("Tarvex"));
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_EQ(seen.buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
        EXPECT_EQ(answer, press == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No);
    }
}

TEST(QtMessageBox, IconsPlainTextAndLineBreaks)
{
    const struct {
        MessageIcon icon;
        QMessageBox::Icon qtIcon;
    } cases[] = {
        {MessageIcon::None, QMessageBox::NoIcon},
        {MessageIcon::Information, QMessageBox::Information},
        {MessageIcon::Warning, QMessageBox::Warning},
        {MessageIcon::Error, QMessageBox::Critical},
    };
    for (const auto &c : cases) {
        MessageAnswer answer = MessageAnswer::No;
        // A song title that looks like markup must show as written; CR LF and a bare CR break lines.
        const SeenBox seen = showAndPress(c.icon, QStringLiteral("Copied <b>Song</b>\r\nline two\r\rline four"),
                                          MessageButtons::Ok, QMessageBox::Ok, &answer);
        EXPECT_EQ(seen.caption, QStringLiteral("Tarvex"));
        EXPECT_EQ(seen.icon, c.qtIcon);
        EXPECT_EQ(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.text, QStringLiteral("Copied <b>Song</b>\nline two\n\nline four"));
        EXPECT_EQ(answer, MessageAnswer::Ok);
    }
}

// Catches what QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// The dialogs' start folder: the last answer's folder while it exists, else Music, else home.
TEST(FileDialogs, StartFolderRule)
{
    QTemporaryDir dir;
    const QString last = dir.filePath(QStringLiteral("last"));
    const QString music = dir.filePath(QStringLiteral("Music"));
    const QString home = dir.path();
    QDir().mkpath(last);
    QDir().mkpath(music);
    struct Case {
        QString lastUsed, music, expected;
    };
    for (const Case &c : {Case{last, music, last}, Case{QString(), music, music}, Case{dir.filePath(QStringLiteral("gone")), music, music},
                          Case{QString(), dir.filePath(QStringLiteral("NoMusic")), home}, Case{QString(), QString(), home}})
        EXPECT_EQ(platform::dialogStartFolder(c.lastUsed, c.music, home), c.expected) << c.lastUsed.toStdString();
}

struct SeenDialog {
    QString folder;
    QStringList proposed;
};

// Waits for the next file dialog, notes where it starts and answers it: `file` is selected (a
// folder is entered) and accepted, or, when empty, the dialog is cancelled.
void answerNextDialog(SeenDialog *seen, const QString &file)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen, file] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        seen->folder = dialog->directory().absolutePath();
        seen->proposed = dialog->selectedFiles();
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed into the file name box, as a user does: selectFile() leaves the box alone while it
        // has the focus, which depends on when the window system activated the dialog.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(file);
        static_cast<QDialog *>(dialog)->accept();  // QFileDialog's own checks run
        if (dialog->isVisible())
            dialog->reject();  // refused: the test fails on the answer instead of waiting for ever
    });
    poll->start();
}

// Open, save and folder dialogs start in the folder last used, else Music, else home; never in the
// working folder (the program's own folder on the iPod).
TEST(QtFileDialogs, StartInTheLastFolderUsedElseMusicElseHome)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString program = dir.filePath(QStringLiteral("ipod/Tarvex"));
    const QString album = dir.filePath(QStringLiteral("pc/album"));
    for (const QString &folder : {home, program, album})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile song(album + QStringLiteral("/a.mp3"));
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.close();
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString oldCurrent = QDir::currentPath();
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        QDir::setCurrent(oldCurrent);
    });
    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("XDG_CONFIG_HOME");
    QDir::setCurrent(program);

    platform::QtFileDialogs dialogs;
    SeenDialog seen;
    // Nothing used yet and no Music folder: home.
    answerNextDialog(&seen, QString());
    EXPECT_TRUE(dialogs.openFileNames(nullptr, {QStringLiteral("MP3 files (*.mp3)")}).isEmpty());
    EXPECT_EQ(seen.folder, home);

    // With a Music folder: there; the save dialog proposes its file name in it.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Music")));
    answerNextDialog(&seen, QString());
    EXPECT_TRUE(dialogs.saveFileName(nullptr, QStringLiteral("iPod.m3u"), QStringLiteral("M3U Playlist"), QStringLiteral("*.m3u")).isEmpty());
    EXPECT_EQ(seen.folder, home + QStringLiteral("/Music"));
    ASSERT_EQ(seen.proposed.size(), 1);
    EXPECT_EQ(seen.proposed.first(), home + QStringLiteral("/Music/iPod.m3u"));
    answerNextDialog(&seen, QString());
    EXPECT_TRUE(dialogs.chooseFolder(nullptr, QString()).isEmpty());
    EXPECT_EQ(seen.folder, home + QStringLiteral("/Music"));

    // A file chosen: every dialog then starts in its folder.
    answerNextDialog(&seen, album + QStringLiteral("/a.mp3"));
    EXPECT_EQ(dialogs.openFileNames(nullptr, {QStringLiteral("MP3 files (*.mp3)")}),
              QStringList{album + QStringLiteral("/a.mp3")});
    answerNextDialog(&seen, QString());
    dialogs.chooseFolder(nullptr, QString());
    EXPECT_EQ(seen.folder, album);
    answerNextDialog(&seen, QString());
    dialogs.saveFileName(nullptr, QStringLiteral("iPod.m3u"), QStringLiteral("M3U Playlist"), QStringLiteral("*.m3u"));
    EXPECT_EQ(seen.folder, album);

    // A folder chosen: the next dialogs start there; a folder given to the chooser is where it starts.
    answerNextDialog(&seen, home);
    EXPECT_EQ(dialogs.chooseFolder(nullptr, QString()), home);
    answerNextDialog(&seen, QString());
    dialogs.openFileNames(nullptr, {QStringLiteral("MP3 files (*.mp3)")});
    EXPECT_EQ(seen.folder, home);
    answerNextDialog(&seen, QString());
    dialogs.chooseFolder(nullptr, album);
    EXPECT_EQ(seen.folder, album);
}

TEST(QtDesktop, OpensFoldersAndWebAddressesOnly)
{
    UrlCatcher catcher;
    for (const char *scheme : {"file", "http", "https", "ftp", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromUtf8(scheme), &catcher, "open");

    QTemporaryDir dir;
    platform::QtDesktop desktop;
    EXPECT_TRUE(desktop.open(dir.path()));
    EXPECT_TRUE(desktop.open(QStringLiteral("https://example.org/downloads/")));
    EXPECT_FALSE(desktop.open(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(desktop.open(QStringLiteral("ftp://example.org/")));
    EXPECT_FALSE(desktop.open(QStringLiteral("mailto:a@example.org")));
    EXPECT_FALSE(desktop.open(QStringLiteral("file:///etc")));
    EXPECT_EQ(catcher.urls, (QList<QUrl>{QUrl::fromLocalFile(dir.path()), QUrl(QStringLiteral("https://example.org/downloads/"))}));

    for (const char *scheme : {"file", "http", "https", "ftp", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromUtf8(scheme));
}

}  // namespace

#include "qtplatform_test.moc"
