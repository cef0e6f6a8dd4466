// Every window of the program shows its texts whole in the desktop's font (DejaVu Sans here, wider
// than the Tahoma the layouts were drawn for): a picture of each, and no control that cuts its text.

#include "browser/frmAbout.h"
#include "shell/widgets/LogoScreen.h"
#include "tests/browser/browserfixture.h"
#include "tests/support/cliptexts.h"
#include "ui/frmInfo.h"
#include "ui/frmMessage.h"
#include "ui/frmProgress.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace browsertest;

namespace {

void expectWhole(QWidget *window, const QString &shot)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    testutil::saveShot(window, shot);
    EXPECT_EQ(testutil::clippedTexts(window), QStringList()) << shot.toStdString();
}

}  // namespace

TEST(WindowTexts, Splash)
{
    LogoScreen splash(nullptr, [] { return true; });
    expectWhole(&splash, QStringLiteral("splash.png"));
    // The credit line keeps its place: centred where it was drawn, inside the window.
    const QRect credit = splash.lblLogoScreen()->geometry();
    EXPECT_TRUE(splash.rect().contains(credit));
    EXPECT_NEAR(credit.center().x(), (48 + 48 + 209) / 2, 1);
}

TEST(WindowTexts, MainWindowInBothViews)
{
    StartedWindow s(QStringLiteral("playListsView=columns\nSelectedColumns=Title,Artist,Album,Genre,Length,\n"));
    frmMain &w = *s.window;
    expectWhole(&w, QStringLiteral("main-playlists.png"));
    w.displayPlaylistSongs(0);
    toolbarButton(w, QStringLiteral("search"))->trigger();
    expectWhole(&w, QStringLiteral("main-search.png"));
}

TEST(WindowTexts, SmallWindows)
{
    frmAbout about;
    expectWhole(&about, QStringLiteral("about.png"));
    frmMessage message;
    message.setText(QStringLiteral("A short message."));
    expectWhole(&message, QStringLiteral("message.png"));
}

TEST(WindowTexts, ProgressWindow)
{
    frmProgress *progress = frmProgress::instance();
    progress->BeginTransaction();
    progress->SetupVars(3, QStringLiteral("Copying songs to your computer"));
    progress->AddNewSection(QStringLiteral("Playlist: Road trip"));
    progress->Increment(QStringLiteral("Copied: Love Song"));
    expectWhole(progress, QStringLiteral("progress.png"));
    progress->close();
}
