#include "browser/frmAbout.h"
#include "common/productinfo.h"
#include "tests/support/cliptexts.h"
#include "ui/frmInfo.h"
#include "ui/frmMessage.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs `step` once the modal loop that the next call starts is running.
void whenModal(std::function<void()> step)
{
    QTimer::singleShot(0, qApp, std::move(step));
}

TEST(FrmMessage, LongTextScrollsAndOkKeepsItsPlace)
{
    frmMessage w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex"));
    auto *text = w.findChild<QPlainTextEdit *>(QStringLiteral("Text"));
    auto *ok = w.findChild<QPushButton *>(QStringLiteral("cmdOk"));
    ASSERT_TRUE(text && ok);
    EXPECT_EQ(ok->text(), QStringLiteral("Ok"));

    QStringList files;
    for (int i = 0; i < 40; ++i)
        files << QStringLiteral("/home/user/Music/Unreadable song number %1.mp3").arg(i);
    w.setText(files.join(QLatin1Char('\n')));
    w.show();
    EXPECT_EQ(w.size(), QSize(462, 210));
    EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(text->verticalScrollBar()->isVisible());
    testutil::saveShot(&w, QStringLiteral("message.png"));

    const QRect okPlace = ok->geometry();
    const int textHeight = text->height();
    w.resize(800, 210);
    EXPECT_EQ(ok->geometry(), okPlace);
    EXPECT_EQ(text->width(), 800 - 20);  // the window's width less 300 twips
    EXPECT_EQ(text->height(), textHeight);
    w.resize(800, 400);
    EXPECT_EQ(ok->geometry(), okPlace);
    EXPECT_EQ(text->height(), textHeight);

    ok->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// The message is read and copied, not typed into; Enter presses "Ok" with the focus in the text.
TEST(FrmMessage, EnterPressesOkAndTheTextIsOnlyRead)
{
    frmMessage w;
    const QString message = QStringLiteral("The following files couldn't be read:\r\n/music/a.mp3\r\n");
    w.setText(message);
    auto *text = w.findChild<QPlainTextEdit *>(QStringLiteral("Text"));
    ASSERT_NE(text, nullptr);
    const QString shown = text->toPlainText();
    whenModal([&] {
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("typed"));
        QTest::keyClick(text, Qt::Key_Backspace);
        EXPECT_EQ(text->toPlainText(), shown);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(text->textCursor().hasSelection());
        QTest::keyClick(text, Qt::Key_Return);
    });
    // Should Enter not close it, the window is rejected after a while instead of waiting for ever.
    QTimer::singleShot(20000, &w, &QDialog::reject);
    EXPECT_EQ(w.exec(), QDialog::Accepted);
}

TEST(FrmInfo, SecondTextFollowsAfterTheFirstWindowClosed)
{
    frmInfo w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Info"));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool));
    auto *txt = w.findChild<QPlainTextEdit *>(QStringLiteral("txt"));
    ASSERT_TRUE(txt);

    QStringList seen;
    const auto closeWhenShown = [&] {
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.isModal());
        seen << txt->toPlainText();
        w.close();  // the close box
    };
    w.move(40, 50);
    whenModal([&] {
        closeWhenShown();
    });
    w.setInfo(QStringLiteral("The first help text."));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.pos(), QPoint(40, 50));  // where the caller put it

    whenModal([&] {
        testutil::saveShot(&w, QStringLiteral("info.png"));
        w.resize(400, 300);
        EXPECT_EQ(txt->size(), QSize(400 - 1, 300 - 1));  // 20 twips less each way
        closeWhenShown();
    });
    w.setInfo(QStringLiteral("The second help text."));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("The first help text."), QStringLiteral("The second help text.")}));
}

TEST(FrmAbout, CreditsAndClose)
{
    const QString heading = QStringLiteral("\nMain programming - ") + productinfo::kMainProgrammer;
    EXPECT_EQ(frmAbout::headingText(), heading);

    const QStringList credits = frmAbout::creditsText().split(QLatin1Char('\n'));
    ASSERT_EQ(credits.size(), 11);
    EXPECT_EQ(credits.at(0), QString());
    const char *contributions[] = {"Logo Screen and Winamp integration", "Initial search code",
                                   "Track number reading code", "Code fix for Windows 98/ME",
                                   "Media Player enhancements"};
    for (int i = 0; i < 5; ++i) {
        const QString prefix = QLatin1String(contributions[i]) + QStringLiteral(" - ");
        EXPECT_TRUE(credits.at(1 + i).startsWith(prefix)) << credits.at(1 + i).toStdString();
        EXPECT_GT(credits.at(1 + i).size(), prefix.size());
    }
    EXPECT_EQ(credits.at(6), QStringLiteral("-"));
    EXPECT_EQ(credits.at(7), QString(58, QLatin1Char('-')));
    EXPECT_EQ(credits.at(8), QStringLiteral("-"));
    EXPECT_EQ(credits.at(9), QStringLiteral("Please feel free to submit code or new ideas to "));
    EXPECT_EQ(credits.at(10), QString(productinfo::kMaintainerEmail));
    EXPECT_TRUE(credits.at(10).contains(QLatin1Char('@')));

    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    frmAbout w(&owner);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("About"));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(w.size(), QSize(321, 234));
    auto *text1 = w.findChild<QTextEdit *>(QStringLiteral("Text1"));
    auto *text2 = w.findChild<QTextEdit *>(QStringLiteral("Text2"));
    auto *close = w.findChild<QPushButton *>(QStringLiteral("cmdClose"));
    ASSERT_TRUE(text1 && text2 && close);
    EXPECT_EQ(text1->toPlainText(), frmAbout::creditsText());
    EXPECT_EQ(text2->toPlainText(), heading);
    EXPECT_TRUE(text1->isReadOnly());
    EXPECT_TRUE(text2->font().bold());
    EXPECT_EQ(close->text(), QStringLiteral("Close"));

    // "Close" ends the modal box; it is the default button, so Enter does too.
    whenModal([&] {
        EXPECT_TRUE(w.isVisible());
        EXPECT_LE((w.geometry().center() - owner.geometry().center()).manhattanLength(), 3);
        testutil::saveShot(&w, QStringLiteral("about.png"));
        close->click();
    });
    EXPECT_EQ(w.exec(), QDialog::Accepted);

    // Enter and Esc go where a user's keys go: to the widget that has the keyboard focus when the
    // box opens. Both close it, and neither touches the texts.
    const struct {
        Qt::Key key;
        int result;
    } keys[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Enter, QDialog::Accepted},
                {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto &k : keys) {
        bool stayedOpen = false;
        QObject round;  // the fallback below ends with this round
        whenModal([&] {
            // A box the key did not close is closed here, so that the failure shows instead of a hang.
            QTimer::singleShot(3000, &round, [&] {
                if (w.isVisible()) {
                    stayedOpen = true;
                    w.done(-1);
                }
            });
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            QWidget *focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->window(), &w);
            QTest::keyClick(focused, k.key);
        });
        EXPECT_EQ(w.exec(), k.result) << "key " << k.key;
        EXPECT_FALSE(stayedOpen) << "key " << k.key;
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(text2->toPlainText(), heading);
        EXPECT_EQ(text1->toPlainText(), frmAbout::creditsText());
    }
}

}  // namespace
