// The program file found in the process's memory map: the mapping that holds an address, with the
// kernel's spelling of unusual names.
#include "platform/bundledplugins.h"
#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray kMaps =
    "55d0c0a00000-55d0c0a10000 r--p 00000000 00:2a 1201 /media/u/IPOD/Tarvex/tarvex\n"
    "55d0c0a10000-55d0c0b40000 r-xp 00010000 00:2a 1201 /media/u/IPOD/Tarvex/tarvex\n"
    "55d0c1000000-55d0c1100000 rw-p 00000000 00:00 0 [heap]\n"
    "7f0000000000-7f0000010000 r-xp 00000000 fe:01 88 /usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2\n"
    "7f0000020000-7f0000030000 r-xp 00000000 00:2a 77   /media/u/My IPOD/Tar\\012vex/tarvex (deleted)\n"
    "7f0000040000-7f0000050000 rw-p 00000000 00:00 0 \n";

}  // namespace

TEST(ProgramFolder, mappedFileAtAnAddress)
{
    struct Case {
        quintptr address;
        std::optional<QString> file;
    };
    const Case cases[] = {
        {0x55d0c0a10000, QStringLiteral("/media/u/IPOD/Tarvex/tarvex")},  // first byte of a mapping
        {0x55d0c0b3ffff, QStringLiteral("/media/u/IPOD/Tarvex/tarvex")},  // last byte
        {0x55d0c0b40000, std::nullopt},                                   // just past it
        {0x55d0c1000010, std::nullopt},                                   // the heap is no file
        {0x7f0000000100, QStringLiteral("/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2")},
        {0x7f0000020000, QStringLiteral("/media/u/My IPOD/Tar\nvex/tarvex")},  // spaces, newline, replaced file
        {0x7f0000040000, std::nullopt},                                   // anonymous memory
        {0x10, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::mappedFileAt(kMaps, c.address), c.file) << std::hex << c.address;
    EXPECT_EQ(platform::mappedFileAt(QByteArray("garbage\n-\n 1-2\n"), 1), std::nullopt);
}

// Started directly, the mapped program is the one the kernel names.
TEST(ProgramFolder, realFolderIsTheExecutablesFolder)
{
    platform::setProgramFolder(QString());
    EXPECT_EQ(platform::programFolder(),
              QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath());
}

// A program folder that carries Qt's plug-ins puts them first; any other leaves Qt's paths alone.
TEST(ProgramFolder, bundledPluginsComeFirst)
{
    QTemporaryDir portable;
    QTemporaryDir plain;
    ASSERT_TRUE(QDir().mkpath(portable.path() + QStringLiteral("/plugins/platforms")));
    const QStringList before = QCoreApplication::libraryPaths();

    platform::setProgramFolder(plain.path());
    platform::useBundledPlugins();
    EXPECT_EQ(QCoreApplication::libraryPaths(), before);

    platform::setProgramFolder(portable.path());
    platform::useBundledPlugins();
    const QStringList after = QCoreApplication::libraryPaths();
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(QDir(after.first()).canonicalPath(), QDir(portable.path() + QStringLiteral("/plugins")).canonicalPath());

    platform::setProgramFolder(QString());
    QCoreApplication::setLibraryPaths(before);
}
