// The Qt message box and desktop "open", driven for real on the offscreen platform.
#include "platform/qt/qtdesktop.h"
#include "platform/qt/qtmessagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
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
