// The missing-component window: the lookup in the locations file, and the window fetching that file
// from a local web server, with the desktop's "open" recorded by the double.
#include "shell/filelocations.h"
#include "shell/widgets/frmFileNeeded.h"
#include "shell/widgets/playbackcheck.h"

#include "platform/testing/recordingdesktop.h"
#include "platform/testing/scriptedmessagebox.h"
#include "tests/support/localwebserver.h"
#include "tests/support/testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using platform::MessageIcon;

namespace {

// Component name that every window here is built for and that the lookup table searches. The
// lookup is expected to match it in any letter case.
const QString kGood = QStringLiteral("gstreamer1.0-plugins-good");
// First box expected on every Download click, shown before the fetch. A successful click therefore
// shows one box and a failed one shows two.
const QString kAskMessage =
    QStringLiteral("Tarvex will now connect to the Tarvex website to get the location of gstreamer1.0-plugins-good");
// Box expected after any failed fetch, whether the server answered 404 or nothing was listening.
// The "\r\r" is part of the text, which is compared exactly.
const QString kFailureMessage = QStringLiteral(
    "There was an error downloading the locations file from the Tarvex website...\r\rPlease try again later, or "
    "visit the FAQ page on the Tarvex website");

}  // namespace

TEST(FileLocations, lookupRules)
{
    struct Case {
        const char *name;
        QByteArray file;
        std::optional<QString> location;
    };
    const Case cases[] = {
        {"case ignored", "GSTREAMER1.0-PLUGINS-GOOD\nhttps://a.example/good\n", QStringLiteral("https://a.example/good")},
        {"last pair wins", "gstreamer1.0-plugins-good\nhttps://old\nother\nhttps://x\ngstreamer1.0-plugins-Good\nhttps://new\n",
         QStringLiteral("https://new")},
        // The line after a name is its location, even when it reads like a name.
        {"location line is never a name", "other\ngstreamer1.0-plugins-good\ngstreamer1.0-plugins-good\nhttps://late\n",
         QStringLiteral("gstreamer1.0-plugins-good")},
        {"lone name on the last line", "other\nhttps://x\ngstreamer1.0-plugins-good", std::nullopt},
        {"lone name after a pair", "gstreamer1.0-plugins-good\nhttps://first\ngstreamer1.0-plugins-good\n",
         QStringLiteral("https://first")},
        {"CR LF lines", "gstreamer1.0-plugins-good\r\nhttps://crlf\r\n", QStringLiteral("https://crlf")},
        {"no pair names it", "libgstreamer1.0-0\nhttps://x\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findFileLocation(c.file, kGood), c.location) << c.name;
}

// Serves m_site over a local web server and points the window at its locations file. The scripted
// message box and the recording desktop stand in for the dialogs and for the desktop's open while
// they live.
class FileNeededWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Aborts the test early if either temporary folder could not be made, before anything is
        // served from it.
        ASSERT_TRUE(m_site.isValid() && m_temp.isValid());
        // The URL names downloads/locations.txt, so the folder must exist before serve() can write
        // the file there.
        ASSERT_TRUE(QDir().mkpath(m_site.path() + QStringLiteral("/downloads")));
        // The downloaded copy goes to the temporary folder: a folder of this test, to see it go.
        m_oldTmp = qgetenv("TMPDIR");
        // Sends the window's downloaded copy into m_temp, so leftInTemp() can check that the copy
        // is removed after reading. TearDown puts the saved value back.
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        // Set before any click. Until serve() is called, this path does not exist, and the 404 the
        // server returns is what the failure test relies on.
        window.setLocationsUrl(QUrl(server.url(QStringLiteral("/downloads/locations.txt"))));
        window.show();
        ASSERT_TRUE(server.isReady());
    }
    void TearDown() override { qputenv("TMPDIR", m_oldTmp); }

    // Overwrites the file each call, so each click downloads whatever was served last.
    void serve(const QByteArray &locations)
    {
        testutil::writeFile(m_site.path() + QStringLiteral("/downloads/locations.txt"), locations);
    }
    QLabel *text(const char *name) { return window.findChild<QLabel *>(QLatin1String(name)); }
    QPushButton *button(const char *name) { return window.findChild<QPushButton *>(QLatin1String(name)); }
    // Hidden is included so that a leftover dot-file also counts as left behind.
    QStringList leftInTemp() const { return QDir(m_temp.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_site;
    QTemporaryDir m_temp;
    QByteArray m_oldTmp;
    // Declared after m_site: members are built in declaration order, and this constructor reads
    // m_site.path().
    testutil::LocalWebServer server{m_site.path()};
    platform::ScriptedMessageBox messages;
    platform::RecordingDesktop desktop;
    // Built last, so both doubles above already exist when it is constructed, and it is destroyed
    // before them.
    frmFileNeeded window{kGood};
};

TEST_F(FileNeededWindow, namesTheFileAndOpensTheLastLocationListedForIt)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("System file missing"));
    EXPECT_EQ(text("Text1")->text(), QStringLiteral("\nTarvex couldnt find a standard system file (gstreamer1.0-plugins-good). "
                                                    "\n This can be downloaded automatically.\n-\nClick the Download "
                                                    "button to download this file.\n"));
    // Before any download, only the first text and the Download button show.
    EXPECT_FALSE(text("Text2")->isVisible());
    EXPECT_FALSE(button("Command2")->isVisible());

    // Three pairs. The libgstreamer pair does not match. The upper-case pair and the last pair
    // both match, and the last one's location is the one expected to be opened.
    serve("libgstreamer1.0-0\nhttps://packages.example/gst\nGSTREAMER1.0-PLUGINS-GOOD\nhttps://packages.example/old\n"
          "gstreamer1.0-plugins-good\nhttps://packages.example/good\n");
    button("Command1")->click();

    // Exactly one box, the ask message; a failure box would make it two.
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Information);
    EXPECT_EQ(messages.shown()[0].text, kAskMessage);
    EXPECT_EQ(desktop.opened(), QStringList{QStringLiteral("https://packages.example/good")});
    EXPECT_EQ(window.filelocation(), QStringLiteral("https://packages.example/good"));
    EXPECT_TRUE(text("Text2")->isVisible());
    EXPECT_TRUE(text("Text2")->text().endsWith(QStringLiteral("restart \nTarvex.\n")));
    EXPECT_TRUE(button("Command2")->isVisible());
    // The downloaded copy must be gone once it has been read. On failure, the leftover names are
    // printed.
    EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(QLatin1Char(' ')).toStdString();

    // Command2 is the Exit button; it closes the dialog as Accepted.
    button("Command2")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(FileNeededWindow, failedDownloadsLeaveTheWindowAsItWasUntilOneSucceeds)
{
    // No locations file yet: the server answers 404, twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Cleared each round so that the count of two covers this attempt only.
        messages.clear();
        button("Command1")->click();
        ASSERT_EQ(messages.shown().size(), 2) << attempt;
        // The failure box has no icon, unlike the ask box.
        EXPECT_EQ(messages.shown()[1].icon, MessageIcon::None);
        EXPECT_EQ(messages.shown()[1].text, kFailureMessage);
        EXPECT_FALSE(text("Text2")->isVisible());
        EXPECT_FALSE(button("Command2")->isVisible());
        EXPECT_TRUE(desktop.opened().isEmpty());
        EXPECT_TRUE(leftInTemp().isEmpty());
    }
    // Once a file exists, the same window succeeds. The earlier failures left nothing that blocks
    // a retry, and the plain http scheme is opened too.
    serve("gstreamer1.0-plugins-good\nhttp://packages.example/good\n");
    messages.clear();
    button("Command1")->click();
    EXPECT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(desktop.opened(), QStringList{QStringLiteral("http://packages.example/good")});
    EXPECT_TRUE(button("Command2")->isVisible());
}

TEST_F(FileNeededWindow, onlyWebAddressesAreOpened)
{
    for (const QByteArray &location : {QByteArray("file:///etc/passwd"), QByteArray("/usr/bin"), QByteArray("javascript:x()"),
                                       QByteArray("ftp://packages.example/good"), QByteArray("")}) {
        SCOPED_TRACE(location.toStdString());
        // Each round replaces the served file while the same window is reused. Each location here
        // fails to reach the desktop double, yet the instructions still show.
        serve("gstreamer1.0-plugins-good\n" + location + "\n");
        button("Command1")->click();
        EXPECT_TRUE(desktop.opened().isEmpty());
        // The instructions are still shown.
        EXPECT_TRUE(button("Command2")->isVisible());
    }
    // A name on the last line without a location: nothing to open, and the read ends in order.
    serve("gstreamer1.0-plugins-good");
    // A lone name gives no location, so nothing reaches the desktop double.
    button("Command1")->click();
    EXPECT_TRUE(desktop.opened().isEmpty());
}

TEST_F(FileNeededWindow, noServerIsAFailedDownload)
{
    // Port 1 on loopback is expected to have no listener, so the connection fails. The test
    // expects the same box as for a 404.
    window.setLocationsUrl(QUrl(QStringLiteral("http://127.0.0.1:1/downloads/locations.txt")));
    button("Command1")->click();
    EXPECT_EQ(messages.lastText(), kFailureMessage);
    EXPECT_FALSE(button("Command2")->isVisible());
}

// Before playback: a missing part opens the window, modal, and the song is not played; "Exit" lets
// the program go on.
TEST(PlaybackCheck, missingComponentOpensTheWindowAndPlaybackIsRefused)
{
    QString shownFor;
    // A zero-delay timer runs only when events are processed. Here that happens while
    // ensurePlaybackComponents has not yet returned and the modal window is open. The timer
    // records the window's filename and clicks Exit to let the call return.
    QTimer::singleShot(0, [&shownFor] {
        auto *window = qobject_cast<frmFileNeeded *>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        shownFor = window->filename();
        window->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    });
    // The lambda reports a missing name; a non-empty name means a component is missing, so the
    // call is expected to refuse playback.
    EXPECT_FALSE(ensurePlaybackComponents(nullptr, [] { return QStringLiteral("gstreamer1.0-plugins-good"); }));
    EXPECT_EQ(shownFor, QStringLiteral("gstreamer1.0-plugins-good"));

    int asked = 0;
    // An empty name means nothing is missing.
    const auto present = [&asked] {
        ++asked;
        return QString();
    };
    EXPECT_TRUE(ensurePlaybackComponents(nullptr, present));
    EXPECT_TRUE(ensurePlaybackComponents(nullptr, present));
    // The lambda is asked once across both calls, so a successful check is remembered. The earlier
    // refusal was not remembered, since this lambda was still asked.
    EXPECT_EQ(asked, 1);
}
