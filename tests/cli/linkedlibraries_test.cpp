// What the built programs load at their start, as the dynamic loader resolves it (ldd): the command
// line links QtCore, TagLib and the C++ run-time (and what those pull in); neither program links
// GStreamer or Qt Multimedia, which only the player module loads, on the first play. A later
// change to the build could undo this silently, the programs would still work, only start slower.
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The sonames that `ldd program` lists.
QStringList linkedLibraries(const QString &program)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
        return {QStringLiteral("<ldd failed>")};
    QStringList names;
    for (const QString &line : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names << line.trimmed().section(QLatin1Char(' '), 0, 0);
    return names;
}

QStringList matching(const QStringList &names, const char *pattern)
{
    return names.filter(QRegularExpression(QLatin1String(pattern)));
}

}  // namespace

TEST(LinkedLibraries, theCommandLineLinksQtCoreAndTagLibOnly)
{
    const QStringList names = linkedLibraries(QStringLiteral(TARVEX_CLI_PATH));
    ASSERT_FALSE(names.contains(QStringLiteral("<ldd failed>")));
    EXPECT_EQ(matching(names, "^libQt6"), QStringList{QStringLiteral("libQt6Core.so.6")});
    EXPECT_EQ(matching(names, "^libtag\\.so"), QStringList{QStringLiteral("libtag.so.1")});
    EXPECT_EQ(matching(names, "^libgst|^libpulse|^libasound|^libdbus|^libX|^libxcb|^libGL|^libEGL"), QStringList());
}

TEST(LinkedLibraries, theWindowProgramLoadsNoGStreamerNorQtMultimedia)
{
    const QStringList names = linkedLibraries(QStringLiteral(TARVEX_GUI_PATH));
    ASSERT_FALSE(names.contains(QStringLiteral("<ldd failed>")));
    ASSERT_TRUE(names.contains(QStringLiteral("libQt6Widgets.so.6")));  // ldd listed it whole
    EXPECT_EQ(matching(names, "^libgst|^libQt6Multimedia"), QStringList());
}
