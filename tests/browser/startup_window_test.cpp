/*
 * Tests the startup path through the splash screen and the end of the program. Start wires a
 * frmMain to a LogoScreen whose load callback begins the database parse, with a scripted message
 * box recording every message shown. Members are built in declaration order, so the window exists
 * before the splash takes its address. A scripted clock lets each test choose the start and end
 * times of the read, and those times decide whether the splash stays one more second. Failed
 * reads, the share gate and the program's end are checked against the recorded messages, window
 * visibility and whether the settings file was written.
 */
#include "database/clsITunesDB.h"
#include "platform/messagebox.h"
#include "shell/modMain.h"
#include "shell/widgets/LogoScreen.h"
#include "shell/widgets/programend.h"
#include "tests/browser/browserfixture.h"
#include "ui/frmProgress.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace browsertest;
using browsertest::ProgramOn;
using browsertest::SmallIPod;

namespace {

// Builds a time on one fixed day from an "hh:mm:ss" string, so compared times differ only in their
// time of day.
QDateTime at(const char *time)
{
    return QDateTime(QDate(2024, 5, 1), QTime::fromString(QString::fromLatin1(time), QStringLiteral("hh:mm:ss")));
}

// A clock that answers the given times in turn (the start time, then the end time).
LogoScreen::Clock clockOf(QList<QDateTime> times)
{
    // The index is clamped at the last entry, so once the list is used up every later call returns
    // the final time; with two times, the third call still answers the second.
    return [times = std::move(times), i = 0]() mutable { return times.at(std::min<qsizetype>(i++, times.size() - 1)); };
}

struct Start {
    explicit Start(const SmallIPod &ipod)
        : program(ipod.programFolder()), splash(&window, [this] { return window.beginITunesDBParse(); })
    {
        window.setSplash(&splash);
    }
    ProgramOn program;
    platform::ScriptedMessageBox messages;
    frmMain window;
    LogoScreen splash;
};

}  // namespace

TEST(Splash, MinuteRule)
{
    // One second apart still gives false when the minute changes (12:00:59 to 12:01:00), so the
    // rule compares the minute rather than the elapsed time.
    EXPECT_TRUE(LogoScreen::staysOneMoreSecond(at("12:00:00"), at("12:00:59")));
    EXPECT_FALSE(LogoScreen::staysOneMoreSecond(at("12:00:59"), at("12:01:00")));
    EXPECT_FALSE(LogoScreen::staysOneMoreSecond(at("12:00:10"), at("12:03:10")));
}

TEST(Splash, ReadWithinAMinuteKeepsTheSplashOneMoreSecond)
{
    SmallIPod ipod;
    Start s(ipod);
    // Both times fall within 12:00, so the splash should stay and its one-second timer should run.
    s.splash.setClock(clockOf({at("12:00:10"), at("12:00:11")}));
    EXPECT_EQ(s.splash.size(), QSize(301, 308));
    EXPECT_FALSE(s.splash.lblLogoScreen()->text().isEmpty());
    ASSERT_TRUE(s.splash.load());
    // Read, loaded and the first view built, but the main window waits for the timer.
    EXPECT_EQ(s.window.iTunesDB()->nbrIPodSongs, 6);
    EXPECT_EQ(currentITunesDB, s.window.iTunesDB());
    EXPECT_TRUE(s.window.isPlaylistView());
    EXPECT_EQ(s.window.currentPlaylistIndex(), -1);
    EXPECT_TRUE(s.splash.isVisible());
    EXPECT_FALSE(s.window.isVisible());
    EXPECT_TRUE(s.splash.Timer1()->isActive());
    EXPECT_EQ(s.splash.Timer1()->interval(), 1000);
    // Waits 1300 ms, past the 1000 ms interval, leaving a margin for the timer to fire and swap
    // the splash for the window.
    QTest::qWait(1300);
    EXPECT_FALSE(s.splash.isVisible());
    EXPECT_TRUE(s.window.isVisible());
    EXPECT_TRUE(s.messages.shown().isEmpty());
}

TEST(Splash, ReadAcrossAMinuteShowsTheWindowAtOnce)
{
    SmallIPod ipod;
    Start s(ipod);
    // The read crosses a minute boundary, so no timer should run and the window should show at
    // once.
    s.splash.setClock(clockOf({at("12:00:59"), at("12:01:00")}));
    ASSERT_TRUE(s.splash.load());
    EXPECT_FALSE(s.splash.Timer1()->isActive());
    EXPECT_FALSE(s.splash.isVisible());
    EXPECT_TRUE(s.window.isVisible());
    // Closing the main window saves the settings (defaults, as none were there) and the program ends.
    s.window.close();
    EXPECT_TRUE(QFile::exists(ipod.programFolder() + QStringLiteral("/tarvex.ini")));
}

TEST(Splash, FailedReadsEndTheProgramWithoutTheWindow)
{
    struct Case {
        const char *name;
        std::function<void(const SmallIPod &)> damage;
        const char *firstMessage;
    };
    const Case cases[] = {
        {"no database folder",
         [](const SmallIPod &ipod) { QDir(ipod.root() + QStringLiteral("/iPod_Control/iTunes")).removeRecursively(); },
         "You should be running Tarvex from your iPod's drive."},
        {"damaged database",
         [](const SmallIPod &ipod) {
             // Writes only the database's four-byte opening tag, which leaves a file too short to
             // load.
             testutil::writeFile(ipod.root() + QStringLiteral("/iPod_Control/iTunes/iTunesDB"), QByteArray("mhbd", 4));
         },
         "Warning: Tarvex encountered an error while loading!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallIPod ipod;
        c.damage(ipod);
        Start s(ipod);
        EXPECT_FALSE(s.splash.load());
        ASSERT_FALSE(s.messages.shown().isEmpty());
        EXPECT_TRUE(s.messages.shown().first().text.startsWith(QString::fromUtf8(c.firstMessage)))
            << s.messages.shown().first().text.toStdString();
        EXPECT_FALSE(s.splash.isVisible());
        EXPECT_FALSE(s.window.isVisible());
        // Waits briefly before checking again, so that a delayed show of the window would already
        // have happened.
        QTest::qWait(50);
        EXPECT_FALSE(s.window.isVisible());
    }
}

TEST(Splash, ShareGate)
{
    {
        SmallIPod ipod;
        Start s(ipod);
        // The override is set after Start is built and before load, so load sees the program as
        // running from a share.
        setRunningFromShareOverride(true);
        EXPECT_FALSE(s.splash.load());
        // The database was read first; then the warning, and the program ends unseen.
        EXPECT_EQ(s.window.iTunesDB()->nbrIPodSongs, 6);
        ASSERT_EQ(s.messages.shown().size(), 1);
        EXPECT_EQ(s.messages.shown().first().icon, platform::MessageIcon::Warning);
        EXPECT_EQ(s.messages.lastText(), QStringLiteral("The owner of this iPod has disabled Tarvex filesharing!"));
        EXPECT_FALSE(s.window.isVisible());
        s.window.close();  // nothing is saved from a share
        EXPECT_FALSE(QFile::exists(ipod.programFolder() + QStringLiteral("/tarvex.ini")));
    }
    {
        SmallIPod ipod;
        // With allowRemoteAccess set, a share run goes on to show the window without a warning,
        // but the ToIPod button stays disabled.
        ipod.writeSettings(QStringLiteral("allowRemoteAccess=True\nplayListsView=icon\n"));
        Start s(ipod);
        s.splash.setClock(clockOf({at("12:00:59"), at("12:01:00")}));
        setRunningFromShareOverride(true);
        ASSERT_TRUE(s.splash.load());
        EXPECT_TRUE(s.window.isVisible());
        EXPECT_TRUE(s.messages.shown().isEmpty());
        EXPECT_FALSE(toolbarButton(s.window, QStringLiteral("ToIPod"))->isEnabled());
    }
}

// Closing the main window saves the settings at once, but the program goes on while another window
// (here the progress window with its report) is still open, and ends when that one is closed.
TEST(ProgramEnd, EndsWhenTheLastWindowCloses)
{
    // Runs once with the progress window left open and once with the main window alone.
    for (const bool progressOpen : {true, false}) {
        SCOPED_TRACE(progressOpen ? "progress window open" : "main window alone");
        SmallIPod ipod;
        const QString settingsFile = ipod.programFolder() + QStringLiteral("/tarvex.ini");
        Start s(ipod);
        s.splash.setClock(clockOf({at("12:00:59"), at("12:01:00")}));
        ProgramEnd programEnd;
        ASSERT_TRUE(s.splash.load());
        QPointer<frmProgress> progress;
        if (progressOpen) {
            progress = frmProgress::instance();
            progress->SetupVars(2, QStringLiteral("Delete songs from iPod"));
            // Leaves the progress window open as a second top-level window while the main window
            // closes.
            progress->EndTransaction(0, 0, false);
        }

        QObject scope;  // timers of this round end with it
        bool savedWithMainWindowClosed = false;
        bool stillRunningAfterMainWindowClosed = false;
        // Queued so that it runs inside the event loop started below. The settings file is checked
        // right after close, to show the save does not wait for the program to end.
        QTimer::singleShot(0, &s.window, [&] {
            s.window.close();
            savedWithMainWindowClosed = QFile::exists(settingsFile);
            // This timer fires only if the program is still running 300 ms after the main window
            // closed; it then closes the progress window so the program can end. Its owner, scope,
            // is destroyed at the end of the round, so a timer that did not fire never reaches a
            // later round.
            QTimer::singleShot(300, &scope, [&] {
                stillRunningAfterMainWindowClosed = true;
                if (progress)
                    progress->close();
            });
        });
        // Ends the loop with its own code should nothing else end it.
        QTimer safety;
        safety.setSingleShot(true);
        // Exit code 2 marks this fallback, so a hang shows up as a failed check against the normal
        // code 0 instead of blocking the test.
        QObject::connect(&safety, &QTimer::timeout, &scope, [] { QCoreApplication::exit(2); });
        safety.start(15000);

        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(savedWithMainWindowClosed);
        EXPECT_EQ(stillRunningAfterMainWindowClosed, progressOpen);
        EXPECT_FALSE(ProgramEnd::anyWindowLeft());
        QCoreApplication::processEvents();  // runs the deferred deletion of the closed progress window
    }
}
