// modMain's run state: the iPod root, derived from the program's folder or fixed.
#include "platform/programfolder.h"
#include "shell/modMain.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class IPodRootTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        setIPodRoot(QString());
        platform::setProgramFolder(QString());
    }
};

TEST_F(IPodRootTest, WithAndWithoutTrailingSlash)
{
    const struct {
        const char *root;
        const char *with;
        const char *without;
    } cases[] = {
        {"/media/u/IPOD", "/media/u/IPOD/", "/media/u/IPOD"},
        {"/media/u/IPOD/", "/media/u/IPOD/", "/media/u/IPOD"},
        {"/", "/", "/"},
    };
    for (const auto &c : cases) {
        setIPodRoot(QString::fromUtf8(c.root));
        EXPECT_EQ(getIPodRoot(true), QString::fromUtf8(c.with)) << c.root;
        EXPECT_EQ(getIPodRoot(false), QString::fromUtf8(c.without)) << c.root;
        // the two ways callers join paths give the same file
        EXPECT_EQ(getIPodRoot(true) + QStringLiteral("iPod_Control"),
                  QDir::cleanPath(getIPodRoot(false) + QStringLiteral("/iPod_Control")));
    }
}

TEST_F(IPodRootTest, DerivedFromTheProgramsFolderUntilFixed)
{
    testutil::TempIPod demo;
    const QString root = QFileInfo(demo.root()).canonicalFilePath();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Tarvex")));
    platform::setProgramFolder(root + QStringLiteral("/Tarvex"));
    setIPodRoot(QString());
    EXPECT_EQ(getIPodRoot(false), root);
    EXPECT_EQ(getIPodRoot(true), root + QLatin1Char('/'));
    EXPECT_FALSE(runningFromShare());

    setIPodRoot(QStringLiteral("/media/other"));
    EXPECT_EQ(getIPodRoot(false), QStringLiteral("/media/other"));

    // Another demo iPod: an empty root derives again from the program's new folder.
    testutil::TempIPod second;
    platform::setProgramFolder(second.root());
    setIPodRoot(QString());
    EXPECT_EQ(getIPodRoot(false), QFileInfo(second.root()).canonicalFilePath());
}

}  // namespace
