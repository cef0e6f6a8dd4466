#include "common/transferreport.h"
#include "tests/support/activewindow.h"
#include "ui/frmProgress.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

const QString kSeparator(61, QLatin1Char('-'));

class FrmProgressTest : public ::testing::Test {
protected:
    void SetUp() override { discardWindow(); }
    void TearDown() override { discardWindow(); }

    // Closes the current window, if any, and lets it be deleted.
    static void discardWindow()
    {
        QPointer<frmProgress> window = frmProgress::instance();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(window.isNull());
    }

    static QProgressBar *bar(frmProgress *w) { return w->findChild<QProgressBar *>(QStringLiteral("progress")); }
    static QListWidget *list(frmProgress *w) { return w->findChild<QListWidget *>(QStringLiteral("lstProgress")); }
    static QPushButton *closeButton(frmProgress *w) { return w->findChild<QPushButton *>(QStringLiteral("cmdClose")); }

    static QStringList lines(frmProgress *w)
    {
        QStringList result;
        for (int row = 0; row < list(w)->count(); ++row)
            result << list(w)->item(row)->text();
        return result;
    }

    // Screenshots go to TARVEX_SHOT_DIR when it is set (to look at them), else to a temporary folder.
    void saveShot(QWidget *widget, const QString &name)
    {
        const QString folder = qEnvironmentVariableIsSet("TARVEX_SHOT_DIR") ? qEnvironmentVariable("TARVEX_SHOT_DIR")
                                                                           : m_shots.path();
        const QPixmap shot = widget->grab();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + name));
    }

    QTemporaryDir m_shots;
};

TEST_F(FrmProgressTest, CreatedHiddenAndShownBySetupVars)
{
    frmProgress *w = frmProgress::instance();
    EXPECT_EQ(frmProgress::instance(), w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->windowTitle().isEmpty());
    EXPECT_FALSE(closeButton(w)->isEnabled());
    EXPECT_EQ(closeButton(w)->text(), QStringLiteral("Close"));
    EXPECT_EQ(closeButton(w)->toolTip(), QStringLiteral("Close this window"));

    w->BeginTransaction();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->cursor().shape(), Qt::WaitCursor);

    w->SetupVars(5, QStringLiteral("Tarvex 1.8.6 - Copying"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tarvex 1.8.6 - Copying"));
    EXPECT_EQ(bar(w)->minimum(), 0);
    EXPECT_EQ(bar(w)->maximum(), 5);
    EXPECT_EQ(bar(w)->value(), 0);
}

TEST_F(FrmProgressTest, SectionsIncrementsAndPlainEnd)
{
    frmProgress *w = frmProgress::instance();
    w->BeginTransaction();
    w->AddNewSection(QStringLiteral("Playlist One"));
    EXPECT_EQ(lines(w), QStringList{QStringLiteral("Playlist One")});  // no separator before the first

    w->SetupVars(4, QStringLiteral("Copying"));
    w->Increment(QStringLiteral("a.mp3"));
    w->Increment(QStringLiteral("b.mp3"));
    EXPECT_EQ(bar(w)->value(), 2);
    w->AddNewSection(QStringLiteral("Playlist Two"));
    EXPECT_EQ(bar(w)->value(), 2);  // a section is not a step

    const QStringList expected{QStringLiteral("Playlist One"), QStringLiteral("a.mp3    "),
                               QStringLiteral("b.mp3    "),    kSeparator,
                               QString(),                      QStringLiteral("Playlist Two")};
    EXPECT_EQ(lines(w), expected);

    // A new SetupVars restarts the bar and keeps the list.
    w->SetupVars(3, QStringLiteral("Copying more"));
    EXPECT_EQ(bar(w)->value(), 0);
    EXPECT_EQ(lines(w), expected);

    w->EndTransaction(2, 10, false);
    EXPECT_EQ(lines(w), expected);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Transfer complete!"));
    EXPECT_TRUE(closeButton(w)->isEnabled());
    EXPECT_EQ(w->focusWidget(), closeButton(w));
    EXPECT_TRUE(bar(w)->isVisible());
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);

    // BeginTransaction empties the list again.
    w->BeginTransaction();
    EXPECT_EQ(list(w)->count(), 0);
}

TEST_F(FrmProgressTest, NewLineBecomesTheTopVisibleLine)
{
    frmProgress *w = frmProgress::instance();
    w->BeginTransaction();
    w->SetupVars(200, QStringLiteral("Copying"));
    for (int i = 0; i < 60; ++i)
        w->Increment(QStringLiteral("song %1").arg(i));
    QScrollBar *scroll = list(w)->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);  // the list is longer than the box
    EXPECT_EQ(scroll->value(), scroll->maximum());
    const QRect last = list(w)->visualItemRect(list(w)->item(59));
    EXPECT_TRUE(list(w)->viewport()->rect().contains(last));
    saveShot(w, QStringLiteral("progress-running.png"));

    // Scrolled back by the user, the next step brings the newest line into view again.
    scroll->setValue(0);
    w->Increment(QStringLiteral("song 60"));
    EXPECT_EQ(scroll->value(), scroll->maximum());
}

TEST_F(FrmProgressTest, ReportTakesTheBarsPlace)
{
    frmProgress *w = frmProgress::instance();
    w->BeginTransaction();
    w->AddNewSection(QStringLiteral("Selected songs"));
    w->SetupVars(3, QStringLiteral("Copying"));
    w->Increment(QStringLiteral("a.mp3"));
    const QRect barPlace = bar(w)->geometry();

    w->EndTransaction(1, 45, true);
    const QStringList all = lines(w);
    ASSERT_EQ(all.size(), 2 + 9);
    const QStringList report = all.mid(2);
    EXPECT_EQ(report.at(0), kSeparator);
    EXPECT_EQ(report.at(3), QStringLiteral("-------------------[ Transfer Report ]-------------------"));
    EXPECT_EQ(report.at(4), QStringLiteral("Selected Songs: 1"));
    EXPECT_EQ(report.at(5), QStringLiteral("Data Transferred: 45 MB"));
    // The test runs within a second or two: the rate follows from the seconds shown.
    const QRegularExpression time(QStringLiteral("^Time Taken: (\\d+) secs\\.$"));
    const QRegularExpressionMatch match = time.match(report.at(6));
    ASSERT_TRUE(match.hasMatch()) << report.at(6).toStdString();
    const qint64 secs = match.captured(1).toLongLong();
    EXPECT_LE(secs, 5);
    EXPECT_EQ(report.at(7), QStringLiteral("Average Transfer Rate: %1 MB\\s").arg(transferRateText(45, secs)));
    EXPECT_EQ(report.at(8), kSeparator);

    EXPECT_FALSE(bar(w)->isVisible());
    EXPECT_EQ(list(w)->geometry().top(), barPlace.top());
    EXPECT_EQ(list(w)->height(), 3300 / 15);
    EXPECT_EQ(closeButton(w)->y(), list(w)->geometry().top() + list(w)->height() + qRound(200 / 15.0));
    EXPECT_TRUE(w->rect().contains(closeButton(w)->geometry()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Transfer complete!"));
    EXPECT_TRUE(closeButton(w)->isEnabled());
    saveShot(w, QStringLiteral("progress-report.png"));

    // Left open and used for the next operation, the window shows its bar again.
    const QRect listPlace = list(w)->geometry();
    w->BeginTransaction();
    w->SetupVars(2, QStringLiteral("Deleting"));
    EXPECT_TRUE(bar(w)->isVisible());
    EXPECT_EQ(bar(w)->geometry(), barPlace);
    EXPECT_GT(list(w)->geometry().top(), barPlace.bottom());
    EXPECT_EQ(list(w)->geometry().bottom(), listPlace.bottom());
}

TEST_F(FrmProgressTest, IncrementsBeyondTheMaximumKeepTheBarFull)
{
    frmProgress *w = frmProgress::instance();
    w->SetupVars(2, QStringLiteral("Deleting"));
    for (int i = 0; i < 5; ++i)
        w->Increment(QStringLiteral("x"));
    EXPECT_EQ(bar(w)->value(), 2);
    EXPECT_EQ(list(w)->count(), 5);

    w->SetupVars(0, QStringLiteral("Nothing to do"));
    EXPECT_EQ(bar(w)->value(), 0);
    w->Increment(QStringLiteral("y"));
    EXPECT_EQ(bar(w)->value(), bar(w)->maximum());
}

TEST_F(FrmProgressTest, CloseDiscardsAndTheNextCallStartsAFreshHiddenWindow)
{
    QPointer<frmProgress> first = frmProgress::instance();
    QSignalSpy discarded(first.data(), &frmProgress::discarded);
    first->BeginTransaction();
    first->SetupVars(10, QStringLiteral("Copying"));
    first->Increment(QStringLiteral("a.mp3"));

    first->close();  // as the close box does, in the middle of the operation
    EXPECT_EQ(discarded.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // The operation goes on through the relay; a new window takes the line, hidden.
    progressWindow().Increment(QStringLiteral("b.mp3"));
    frmProgress *second = frmProgress::instance();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(lines(second), QStringList{QStringLiteral("b.mp3    ")});
    progressWindow().EndTransaction(2, 0, true);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Transfer complete!"));
    EXPECT_EQ(lines(second).size(), 1 + 9);
}

TEST_F(FrmProgressTest, CloseButtonDiscardsTheWindow)
{
    QPointer<frmProgress> w = frmProgress::instance();
    QSignalSpy discarded(w.data(), &frmProgress::discarded);
    w->SetupVars(1, QStringLiteral("Copying"));
    w->EndTransaction(0, 0, false);
    closeButton(w)->click();
    EXPECT_EQ(discarded.count(), 1);
    EXPECT_FALSE(w->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_NE(frmProgress::instance(), nullptr);
}

TEST_F(FrmProgressTest, DrivenBySignals)
{
    // A core writer reports through signals; here a QObject with one stands in for it.
    QObject writer;
    QObject::connect(&writer, &QObject::objectNameChanged, &progressWindow(), &ProgressWindowRelay::Increment);
    frmProgress::instance()->SetupVars(3, QStringLiteral("Deleting"));
    writer.setObjectName(QStringLiteral("Deleted c.mp3"));
    EXPECT_EQ(lines(frmProgress::instance()), QStringList{QStringLiteral("Deleted c.mp3    ")});
    EXPECT_EQ(bar(frmProgress::instance())->value(), 1);
}

// A window that stands in for the main window, and one above it that starts an operation.
struct Owners {
    Owners()
    {
        main.resize(400, 300);
        main.show();
        copy.resize(300, 200);
        copy.show();
        copy.activateWindow();
    }
    QWidget main;
    QWidget copy{&main, Qt::Window};
};

// The progress window belongs to the window that started the operation: it opens above it, at
// the front with the focus, takes Enter for "Close" once the operation has ended, and gives the
// focus back to its owner when it closes.
TEST_F(FrmProgressTest, OwnedByTheStartingWindowAtTheFrontAndEnterCloses)
{
    Owners owners;
    ASSERT_TRUE(testutil::becomesActive(&owners.copy));
    progressWindow().setOwner(&owners.copy);
    progressWindow().BeginTransaction();
    progressWindow().SetupVars(3, QStringLiteral("Transferring songs - Please wait..."));
    QPointer<frmProgress> w = frmProgress::instance();
    ASSERT_TRUE(testutil::becomesActive(w));
    EXPECT_EQ(QApplication::activeWindow(), w.data());
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), owners.copy.windowHandle());
    EXPECT_EQ(w->focusWidget(), list(w));

    // While the operation runs, Enter does nothing.
    progressWindow().Increment(QStringLiteral("a.mp3"));
    QTest::keyClick(list(w), Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());

    progressWindow().EndTransaction(1, 4, true);
    list(w)->setFocus();  // Enter works wherever the focus is
    QTest::keyClick(list(w), Qt::Key_Return);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(testutil::becomesActive(&owners.copy));
}

// An owner that closes while the window shows (the Copy to iPod window after its run) hands it to
// the window above: it stays above that one, at the front, and gives the focus to it at the end.
TEST_F(FrmProgressTest, AnOwnerThatClosesHandsTheWindowToTheOneAboveIt)
{
    Owners owners;
    ASSERT_TRUE(testutil::becomesActive(&owners.copy));
    progressWindow().setOwner(&owners.copy);
    progressWindow().SetupVars(1, QStringLiteral("Copying"));
    frmProgress *w = frmProgress::instance();
    ASSERT_TRUE(testutil::becomesActive(w));
    progressWindow().EndTransaction(1, 0, true);

    owners.copy.close();
    owners.main.activateWindow();  // as the window system does for the window under a closed one
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w->windowHandle()->transientParent(), owners.main.windowHandle());
    EXPECT_TRUE(testutil::becomesActive(w));
    w->close();
    EXPECT_TRUE(testutil::becomesActive(&owners.main));
}

// A window left open after an operation comes forward for the next one, above its new owner, once:
// the further stretches of that operation leave the front alone.
TEST_F(FrmProgressTest, ALeftOpenWindowComesForwardOncePerOperation)
{
    Owners owners;
    ASSERT_TRUE(testutil::becomesActive(&owners.copy));
    progressWindow().setOwner(&owners.copy);
    progressWindow().BeginTransaction();
    progressWindow().SetupVars(1, QStringLiteral("Copying"));
    progressWindow().EndTransaction(1, 0, true);
    frmProgress *w = frmProgress::instance();
    ASSERT_TRUE(testutil::becomesActive(w));

    owners.main.activateWindow();
    ASSERT_TRUE(testutil::becomesActive(&owners.main));
    progressWindow().setOwner(&owners.main);
    progressWindow().SetupVars(3, QStringLiteral("Delete songs from iPod"));
    EXPECT_TRUE(testutil::becomesActive(w));
    EXPECT_EQ(w->windowHandle()->transientParent(), owners.main.windowHandle());

    owners.main.activateWindow();
    ASSERT_TRUE(testutil::becomesActive(&owners.main));
    progressWindow().SetupVars(3, QStringLiteral("Delete songs from iPod"));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &owners.main);
}

}  // namespace
