// Bounded, positioned access to binary files.
#include "platform/binaryfile.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"
#include "tests/support/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using platform::BinaryFile;
using platform::RuntimeFailure;
namespace ErrorNumber = platform::ErrorNumber;

namespace {

// The failure `action` throws; fails the test when it throws nothing.
RuntimeFailure failureOf(const std::function<void()> &action)
{
    // Only RuntimeFailure is caught here; any other exception leaves failureOf and gtest reports
    // it as an error of the test itself.
    try {
        action();
    } catch (const RuntimeFailure &failure) {
        return failure;
    }
    // Reached only when the action returned normally. ADD_FAILURE does not stop the test, so a
    // failure with number 0 and an empty description is returned, and the caller's number and
    // description checks fail as well.
    ADD_FAILURE() << "no RuntimeFailure thrown";
    return RuntimeFailure(0, QString());
}

// Bytes that differ by position. i*7 alone repeats every 256 bytes, and i/251 adds one for every
// 251 bytes, so i=1 gives 7 while i=257 gives (1799+1)&0xff = 8.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Each test gets its own QTemporaryDir, which is removed with the fixture; path() joins a file
// name onto it.
class BinaryFileTest : public ::testing::Test {
protected:
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir m_dir;
};

TEST_F(BinaryFileTest, ReadsLittleEndianNumbersAndTags)
{
    // Nine bytes: 01 02 03 04 ff at offsets 0 to 4, then the tag "mHiT" at offsets 5 to 8.
    testutil::writeFile(path("f"), QByteArray::fromHex("01020304ff") + "mHiT");
    BinaryFile file(path("f"), BinaryFile::Mode::Read);
    EXPECT_EQ(file.length(), 9);
    EXPECT_EQ(file.readU8(4), 0xffu);
    // Little-endian, so the byte at the lower offset is the low byte: 01 | 02<<8 = 0x0201.
    EXPECT_EQ(file.readU16(0), 0x0201u);
    EXPECT_EQ(file.readU32(0), 0x04030201u);
    // Offset 1 takes the bytes 02 03 04 ff, and ff becomes the high byte.
    EXPECT_EQ(file.readU32(1), 0xff040302u);
    // The tag comparison ignores case, because the file holds "mHiT".
    EXPECT_TRUE(file.hasTagAt(5, "mhit"));
    EXPECT_TRUE(file.hasTagAt(5, "MHIT"));
    EXPECT_FALSE(file.hasTagAt(5, "mhod"));
    EXPECT_FALSE(file.hasTagAt(6, "hit\0"));  // would run past the end: false, not a failure
    EXPECT_FALSE(file.hasTagAt(-1, "mhit"));
    // A zero-byte read at offset 9, equal to the length, is in bounds and gives an empty array.
    EXPECT_EQ(file.read(9, 0), QByteArray());
}

TEST_F(BinaryFileTest, ReadsPastTheEndFailNamingOffsetAndFile)
{
    testutil::writeFile(path("ten.bin"), pattern(10));
    BinaryFile file(path("ten.bin"), BinaryFile::Mode::Read);
    // 6 + 4 = 10, which is exactly the length, so this read is in bounds.
    EXPECT_NO_THROW(file.readU32(6));  // the last four bytes

    // Each read ends past the 10-byte file or has a negative offset or count. For example, 7 + 4 =
    // 11, and offset 11 is out of bounds even for a zero count, unlike offset 10.
    const std::function<void()> pastEnd[] = {
        [&] { file.readU32(7); },
        [&] { file.read(8, 4); },
        [&] { file.read(11, 0); },
        [&] { file.read(-1, 2); },
        [&] { file.read(2, -1); },
        [&] { file.peek(0, 11); },
        [&] { file.readU8(10); },
        // a huge count read from a damaged record must fail before anything is sized by it
        [&] { file.read(4, std::numeric_limits<qint64>::max()); },
    };
    // Every case must report InputPastEnd and name the file in its description.
    for (const auto &read : pastEnd) {
        const RuntimeFailure failure = failureOf(read);
        EXPECT_EQ(failure.number(), ErrorNumber::InputPastEnd);
        EXPECT_TRUE(failure.description().contains(path("ten.bin"))) << failure.description().toStdString();
    }
    // The description also gives the offset and the file's length. Here that is offset 8 in a file
    // of length 10.
    const QString description = failureOf([&] { file.read(8, 4); }).description();
    EXPECT_TRUE(description.contains(QStringLiteral("offset 8"))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("length 10"))) << description.toStdString();
}

TEST_F(BinaryFileTest, ReadsAcrossWindowBoundaries)
{
    const QByteArray bytes = pattern(1000);
    testutil::writeFile(path("big"), bytes);
    // The third argument sets a 7-byte window, so a four-byte read that starts in the last three
    // bytes of a window must join two windows.
    BinaryFile file(path("big"), BinaryFile::Mode::Read, 7);  // a window of 7 bytes: every read straddles
    // The offset steps by 3 while the window is 7 bytes, so the read starts at every position
    // within a window; the last offset is 996, which ends exactly at byte 1000.
    for (qint64 offset = 0; offset + 4 <= bytes.size(); offset += 3) {
        // The expected value is built by hand in little-endian order. The top byte is widened to
        // quint32 before the shift by 24; a quint8 promotes to int, and a byte of 0x80 or more
        // shifted that far would overflow int.
        const quint32 expected = static_cast<quint8>(bytes[offset]) | static_cast<quint8>(bytes[offset + 1]) << 8
                                 | static_cast<quint8>(bytes[offset + 2]) << 16
                                 | static_cast<quint32>(static_cast<quint8>(bytes[offset + 3])) << 24;
        // ASSERT stops at the first wrong offset and prints that offset.
        ASSERT_EQ(file.readU32(offset), expected) << offset;
    }
    // 990 + 10 = 1000, so this read ends exactly at the end of the file.
    EXPECT_EQ(file.read(990, 10), bytes.mid(990));
    EXPECT_EQ(file.read(5, 600), bytes.mid(5, 600));              // larger than the window
    // peek returns raw bytes, so exactly 50 of them are copied into a QByteArray to compare.
    EXPECT_EQ(QByteArray(file.peek(100, 50), 50), bytes.mid(100, 50));  // a peek larger than the window too
    // After reads near the end, going back to offset 0 must reload the start of the file.
    EXPECT_EQ(file.read(0, 3), bytes.left(3));                    // and backwards again
}

TEST_F(BinaryFileTest, MissingFileAndMissingFolderAreDifferentFailures)
{
    // Each case gives a name under the temporary folder, an open mode and the error number the
    // constructor must throw.
    const struct {
        const char *name;
        BinaryFile::Mode mode;
        int number;
    } cases[] = {
        {"missing.bin", BinaryFile::Mode::Read, ErrorNumber::FileNotFound},
        {"missing.bin", BinaryFile::Mode::ReadWrite, ErrorNumber::FileNotFound},
        {"nofolder/x/itunesdb", BinaryFile::Mode::Read, ErrorNumber::PathNotFound},
        {"nofolder/itunesdb", BinaryFile::Mode::Create, ErrorNumber::PathNotFound},
        {"afile/itunesdb", BinaryFile::Mode::Read, ErrorNumber::PathNotFound},  // a file where a folder should be
        {"", BinaryFile::Mode::Read, ErrorNumber::PathFileAccess},                // the folder itself
    };
    // "afile" is a plain file, so "afile/itunesdb" has a file where its parent folder should be.
    testutil::writeFile(path("afile"), "x");
    for (const auto &c : cases) {
        // Constructing the file alone must throw. The file object lives only inside the lambda.
        const RuntimeFailure failure = failureOf([&] { BinaryFile file(path(c.name), c.mode); });
        EXPECT_EQ(failure.number(), c.number) << c.name;
        EXPECT_TRUE(failure.description().contains(path(c.name))) << failure.description().toStdString();
    }
    // Reading never creates the file.
    EXPECT_FALSE(QFile::exists(path("missing.bin")));
}

TEST_F(BinaryFileTest, WritesAppendsAndKeepsTheLength)
{
    {
        // Create starts with an empty file.
        BinaryFile file(path("new.bin"), BinaryFile::Mode::Create);
        EXPECT_EQ(file.length(), 0);
        file.append("mhbd");
        // append put four bytes at offset 0, so writing at offset 4 extends the file to 8 bytes.
        file.writeU32(4, 0x11223344);
        EXPECT_EQ(file.length(), 8);
        EXPECT_EQ(file.readU32(4), 0x11223344u);
        EXPECT_EQ(file.read(0, 4), QByteArray("mhbd"));  // the window now holds the file's start
        file.write(2, "XY");                             // a write inside the window is seen by the next read
        EXPECT_EQ(file.read(0, 8), QByteArray("mhXY") + QByteArray::fromHex("44332211"));
        // The length was 8 and the write starts at 12, so bytes 8 to 11 become zeros and the
        // length becomes 12 + 3 = 15.
        file.write(12, "end");  // past the end: the gap reads as zeros
        EXPECT_EQ(file.length(), 15);
        EXPECT_EQ(file.read(8, 7), QByteArray(4, '\0') + "end");
        // The file is synced here and closed at the end of the scope, before its contents are read
        // back from disk.
        file.sync();
    }
    EXPECT_EQ(testutil::readFile(path("new.bin")),
              QByteArray("mhXY") + QByteArray::fromHex("44332211") + QByteArray(4, '\0') + "end");

    {
        // ReadWrite keeps the existing 15 bytes.
        BinaryFile file(path("new.bin"), BinaryFile::Mode::ReadWrite);
        EXPECT_EQ(file.length(), 15);
        // append writes at the current length, offset 15.
        file.append("!");
        EXPECT_EQ(file.length(), 16);
    }
    EXPECT_EQ(testutil::readFile(path("new.bin")).right(4), QByteArray("end!"));

    // Create truncates an existing file.
    BinaryFile again(path("new.bin"), BinaryFile::Mode::Create);
    // The 16-byte file is now empty.
    EXPECT_EQ(again.length(), 0);
}

TEST_F(BinaryFileTest, ReadOnlyAndClosedFilesRefuseWrites)
{
    testutil::writeFile(path("ro.bin"), "abcd");
    BinaryFile file(path("ro.bin"), BinaryFile::Mode::Read);
    // A file opened with Read refuses writes with BadFileMode, even before it is closed.
    EXPECT_EQ(failureOf([&] { file.write(0, "x"); }).number(), ErrorNumber::BadFileMode);
    file.close();
    EXPECT_EQ(failureOf([&] { file.append("x"); }).number(), ErrorNumber::BadFileMode);
    // After close, reads fail with DeviceIO, not InputPastEnd.
    EXPECT_EQ(failureOf([&] { file.readU32(0); }).number(), ErrorNumber::DeviceIO);
    // Neither refused write reached the disk.
    EXPECT_EQ(testutil::readFile(path("ro.bin")), QByteArray("abcd"));
}

TEST_F(BinaryFileTest, InjectedFaultsFailTheMatchingOperation)
{
    testutil::writeFile(path("f.bin"), pattern(100));
    using platform::FileOp;
    // The hook is asked about each operation and returns true to make that operation fail. Here it
    // fails only the operation of this iteration, and only on this file.
    for (const FileOp op : {FileOp::Open, FileOp::Read, FileOp::Write, FileOp::Sync}) {
        QList<FileOp> seen;
        // Every operation asked about is recorded, including those that pass.
        platform::setFaultHook([&](FileOp asked, const QString &where) {
            seen.append(asked);
            return asked == op && where == path("f.bin");
        });
        // The steps run in the order open, read, write, sync, and stop at the first one that
        // fails.
        const RuntimeFailure failure = failureOf([&] {
            BinaryFile file(path("f.bin"), BinaryFile::Mode::ReadWrite);
            file.readU32(0);
            file.write(0, "x");
            file.sync();
        });
        // The hook is cleared before the loop's next pass, because the lambda refers to this
        // iteration's seen and op.
        platform::setFaultHook({});
        EXPECT_EQ(failure.number(), ErrorNumber::DeviceIO);
        EXPECT_TRUE(failure.description().contains(path("f.bin")));
        // Nothing runs after the throw, so the last operation asked about is the one that failed.
        EXPECT_EQ(seen.last(), op);
    }
    // Only the write may have changed the file (its fault came after the write had passed).
    EXPECT_EQ(testutil::readFile(path("f.bin")).mid(1), pattern(100).mid(1));
}

}  // namespace
