// iPod paths as the database writes them, resolved to real paths below the iPod's root.
#include "platform/ipodpath.h"
#include "tests/support/testutil.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A temporary iPod with the database and one song on disk, so the resolver has real folders whose
// letter case it can match.
class IPodPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::writeFile(m_ipod.databasePath(), "db");
        testutil::writeFile(m_ipod.root() + QStringLiteral("/iPod_Control/Music/F03/ABCD.mp3"), "song");
    }

    // Joins a path relative to the iPod's root with a slash, the form resolveIPodPath returns.
    QString under(const char *relative) const { return m_ipod.root() + QLatin1Char('/') + QString::fromUtf8(relative); }

    testutil::TempIPod m_ipod;
};

TEST_F(IPodPathTest, ResolvesBothSeparatorFormsWithoutRegardToCase)
{
    const struct {
        const char *ipodPath;
        const char *real;
    } cases[] = {
        {"\\iPod_Control\\Music\\F03\\ABCD.mp3", "iPod_Control/Music/F03/ABCD.mp3"},
        {":iPod_Control:Music:F03:ABCD.mp3", "iPod_Control/Music/F03/ABCD.mp3"},
        {"ipod_control\\itunes\\itunesdb", "iPod_Control/iTunes/iTunesDB"},
        {"IPOD_CONTROL/MUSIC/f03/abcd.MP3", "iPod_Control/Music/F03/ABCD.mp3"},
        {"\\\\ipod_control\\\\music\\", "iPod_Control/Music"},  // empty components are dropped
        // components that do not exist keep the case given, also below a missing one
        {"ipod_control\\Music\\F19\\NEW.mp3", "iPod_Control/Music/F19/NEW.mp3"},
        {"ipod_control\\itunes\\itunesdb.txBackup", "iPod_Control/iTunes/itunesdb.txBackup"},
        {":New:Sub:iTunesDB", "New/Sub/iTunesDB"},
        {"iPod_Control\\...", "iPod_Control/..."},  // a name of dots that is neither . nor ..
    };
    // Backslash, colon and slash all separate components; each existing component takes its
    // spelling from the disk, whatever case the input uses.
    for (const auto &c : cases) {
        const auto resolved = platform::resolveIPodPath(m_ipod.root(), QString::fromUtf8(c.ipodPath));
        ASSERT_TRUE(resolved.has_value()) << c.ipodPath;
        EXPECT_EQ(*resolved, under(c.real)) << c.ipodPath;
    }
}

TEST_F(IPodPathTest, RootFormsAndEmptyPath)
{
    // A trailing slash on the root is not doubled, an empty path or a lone separator gives the
    // root itself, and a root of "/" is joined without a second slash.
    EXPECT_EQ(platform::resolveIPodPath(m_ipod.root() + QStringLiteral("/"), QStringLiteral("IPOD_CONTROL")),
              under("iPod_Control"));
    EXPECT_EQ(platform::resolveIPodPath(m_ipod.root(), QString()), m_ipod.root());
    EXPECT_EQ(platform::resolveIPodPath(m_ipod.root(), QStringLiteral("\\")), m_ipod.root());
    EXPECT_EQ(platform::resolveIPodPath(QStringLiteral("/"), QStringLiteral("no_such_folder_here:x")),
              QStringLiteral("/no_such_folder_here/x"));
}

TEST_F(IPodPathTest, ExactSpellingWinsOverOtherCase)
{
    // Our test folders are case-sensitive: when both spellings exist, the given one is taken.
    ASSERT_TRUE(QDir(m_ipod.root()).mkpath(QStringLiteral("iPod_Control/music")));
    // Both spellings exist here, so each input resolves to the one it spells exactly.
    EXPECT_EQ(platform::resolveIPodPath(m_ipod.root(), QStringLiteral("iPod_Control:music")), under("iPod_Control/music"));
    EXPECT_EQ(platform::resolveIPodPath(m_ipod.root(), QStringLiteral("iPod_Control:Music")), under("iPod_Control/Music"));
}

TEST_F(IPodPathTest, PathsThatClimbOutAreRefused)
{
    // Any component of exactly . or .. is refused, even when the result would stay inside the
    // root, as with iPod_Control/../iPod_Control.
    for (const char *path : {"..", "\\..\\etc\\passwd", "iPod_Control\\..\\..\\outside", ":iPod_Control:..:..:x",
                             "iPod_Control/../iPod_Control", ".", "iPod_Control\\.\\iTunes"})
        EXPECT_FALSE(platform::resolveIPodPath(m_ipod.root(), QString::fromUtf8(path)).has_value()) << path;
}

}  // namespace
