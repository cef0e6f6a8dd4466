// The folder helper: folder creation.
#include "common/filehelpers.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Lists every entry under `folder`, hidden ones included, sorted by name at each level. Folder
// names end in "/" and their contents follow them, prefixed with the folder's path relative to
// `folder`. For example, a folder "a" holding "x" gives "a/" and then "a/x". Comparing two such
// lists shows whether any file or folder was added or removed.
QStringList allEntries(const QString &folder)
{
    QStringList found;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        found.append(entry.fileName() + (entry.isDir() ? QStringLiteral("/") : QString()));
        if (entry.isDir()) {
            for (const QString &inner : allEntries(entry.filePath()))
                found.append(entry.fileName() + QLatin1Char('/') + inner);
        }
    }
    return found;
}

TEST(CreateFolders, CreatesTheMissingFoldersButNotTheFileName)
{
    testutil::TempIPod ipod;
    // Without a trailing slash, the last part of the path is a file name. Only the folders above
    // it are made.
    createFolders(ipod.root() + QStringLiteral("/iPod_Control/Music/F07/512.mp3"));
    EXPECT_TRUE(QFileInfo(ipod.root() + QStringLiteral("/iPod_Control/Music/F07")).isDir());
    EXPECT_FALSE(QFileInfo::exists(ipod.root() + QStringLiteral("/iPod_Control/Music/F07/512.mp3")));

    createFolders(ipod.root() + QStringLiteral("/a/b/c/"));  // a trailing slash: all three are folders
    EXPECT_TRUE(QFileInfo(ipod.root() + QStringLiteral("/a/b/c")).isDir());

    // Everything exists: nothing changes, nothing is attempted.
    testutil::writeFile(ipod.root() + QStringLiteral("/iPod_Control/Music/F07/512.mp3"), "song");
    const QStringList before = allEntries(ipod.root());
    int made = 0;
    // The hook counts each MakeDir request. A nonzero count means createFolders tried to make a
    // folder that already existed.
    platform::setFaultHook([&](platform::FileOp op, const QString &) {
        made += op == platform::FileOp::MakeDir;
        return false;
    });
    createFolders(ipod.root() + QStringLiteral("/iPod_Control/Music/F07/512.mp3"));
    // Clearing the hook straight after the call keeps it from counting file operations done later.
    platform::setFaultHook({});
    EXPECT_EQ(made, 0);
    // The same listing before and after shows that no entry was added or removed.
    EXPECT_EQ(allEntries(ipod.root()), before);
    EXPECT_EQ(testutil::readFile(ipod.root() + QStringLiteral("/iPod_Control/Music/F07/512.mp3")), QByteArray("song"));
}

}  // namespace
