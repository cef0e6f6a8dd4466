// The import list: the folder search, the drop split, the rows and their texts, the report of
// unreadable files, edits, removal and the status bar's figures.
#include "tests/support/testutil.h"
#include "toipod/importlist.h"
#include "toipod/mp3tagreader.h"
#include "tools/mp3maker/mp3maker.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A reader whose answers are set by the test; the file itself only has to exist.
class ScriptedReader : public IMP3TagReader {
public:
    // The title is the path's base name, cut at its first dot, so "a.mp3" gives "a"; the later
    // edit test expects exactly these titles for the rows it did not rename.
    void setFileName(const QString &filename) override { m_name = filename; }
    bool isWrapperUsable() override { return true; }
    QString getTitle() override { return QFileInfo(m_name).baseName(); }
    QString getArtist() override { return QStringLiteral("Artist"); }
    QString getAlbum() override { return {}; }
    QString getGenre() override { return {}; }
    QString getBitrate() override { return QStringLiteral("128"); }
    // The list shows this "3" as "03" in every row's Track cell, which shows that padding happens
    // when a file is read and not when a value is typed.
    QString getTrack() override { return QStringLiteral("3"); }
    // Each scripted song lasts 100 s, so three selected rows make 300 s, the "00:05:00" the status
    // bar test expects.
    qint32 getLength() override { return 100; }

private:
    QString m_name;
};

class ImportListTest : public ::testing::Test {
protected:
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    // Writes `bytes` to the relative path under the temporary folder, making any parent folders
    // the path needs, and returns the full path. By default the file holds one byte, because only
    // its existence matters to the scripted reader.
    QString make(const QString &relative, const QByteArray &bytes = "x") const
    {
        testutil::writeFile(path(relative), bytes);
        return path(relative);
    }
    // A file of exactly `bytes` bytes.
    QString sized(const QString &relative, qint64 bytes) const { return make(relative, QByteArray(bytes, 'a')); }

    QTemporaryDir m_dir;
};

TEST_F(ImportListTest, FolderSearchPutsTheDeepestFoldersFirst)
{
    make(QStringLiteral("top/a.mp3"));
    make(QStringLiteral("top/SONG.MP3"));
    make(QStringLiteral("top/notes.txt"));
    make(QStringLiteral("top/x.mp3.txt"));
    make(QStringLiteral("top/sub1/b.mp3"));
    make(QStringLiteral("top/sub1/deep/c.mp3"));
    make(QStringLiteral("top/sub2/d.Mp3"));
    // A link back up the tree is followed once, not for ever.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("top")), path(QStringLiteral("top/sub2/loop"))));

    QStringList files;
    // The second argument asks for subfolders too. Only names ending in .mp3 count, in any case:
    // notes.txt and x.mp3.txt are left out, and no path through sub2/loop appears in the result.
    gatherMusicFiles(path(QStringLiteral("top")), true, files);
    // The order is sorted away here to check which files were found; how the search orders them is
    // checked afterwards, by index in the unsorted list.
    QStringList sorted = files;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{path(QStringLiteral("top/SONG.MP3")), path(QStringLiteral("top/a.mp3")),
                                   path(QStringLiteral("top/sub1/b.mp3")), path(QStringLiteral("top/sub1/deep/c.mp3")),
                                   path(QStringLiteral("top/sub2/d.Mp3"))}));
    // indexOf gives -1 for a path that is absent, but the sorted comparison above has already
    // shown that every path asked for is present.
    const auto at = [&files, this](const char *relative) { return files.indexOf(path(QString::fromLatin1(relative))); };
    // A file two levels down comes before one a single level down in the same branch.
    EXPECT_LT(at("top/sub1/deep/c.mp3"), at("top/sub1/b.mp3"));
    // Every file found in a subfolder comes before the files directly inside top.
    for (const char *below : {"top/sub1/b.mp3", "top/sub2/d.Mp3"}) {
        EXPECT_LT(at(below), at("top/a.mp3"));
        EXPECT_LT(at(below), at("top/SONG.MP3"));
    }

    // A folder named with a trailing separator (as a drive's root is) gives paths with one separator.
    QStringList slashed;
    gatherMusicFiles(path(QStringLiteral("top/")), false, slashed);
    for (const QString &file : std::as_const(slashed))
        EXPECT_FALSE(file.contains(QLatin1String("//"))) << file.toStdString();
    // Without recursion only a.mp3 and SONG.MP3 are found.
    EXPECT_EQ(slashed.size(), 2);

    // Answering No: only the files directly inside, appended to what the list holds.
    QStringList flat{QStringLiteral("earlier")};
    gatherMusicFiles(path(QStringLiteral("top")), false, flat);
    // The sort compares code points, so paths starting with '/' come before "earlier", and 'S'
    // (0x53) comes before 'a' (0x61). This confirms that the list's earlier entry was kept and the
    // new files were appended after it.
    flat.sort();
    EXPECT_EQ(flat, (QStringList{path(QStringLiteral("top/SONG.MP3")), path(QStringLiteral("top/a.mp3")),
                                 QStringLiteral("earlier")}));
}

// The music files of a folder in natural name order ("2" before "10", case aside), every kind the
// iPod plays and the protected .m4p to be named; the folders too, still the deepest first.
TEST_F(ImportListTest, FolderSearchTakesEveryMusicKindInNaturalOrder)
{
    // Nine of these are music files. cover.jpg and the .ogg file must not appear. d9 and d10 check
    // that folders are also ordered naturally and are still placed before the top folder's own
    // files.
    for (const char *name : {"Track 10.mp3", "track 2.m4a", "Track 1.wav", "Track 3.AIFF", "Track 4.aif", "Track 11.m4b",
                             "Track 12.m4p", "cover.jpg", "Track 9.ogg", "d10/x.mp3", "d9/y.mp3"})
        make(QStringLiteral("music/") + QLatin1String(name));
    QStringList files;
    gatherMusicFiles(path(QStringLiteral("music")), true, files);
    QStringList names;
    for (const QString &file : std::as_const(files))
        names << file.mid(path(QStringLiteral("music/")).size());
    // "track 2.m4a" sits between Track 1 and Track 3 even though it is lower case, which shows
    // that case is ignored when ordering.
    EXPECT_EQ(names, (QStringList{"d9/y.mp3", "d10/x.mp3", "Track 1.wav", "track 2.m4a", "Track 3.AIFF", "Track 4.aif",
                                  "Track 10.mp3", "Track 11.m4b", "Track 12.m4p"}));
}

// gatherMusicFiles as a user whom permissions bind: root lists every folder, so as root the search runs
// in a child process that has become nobody.
QStringList gatherAsOrdinaryUser(const QString &folder)
{
    // A process that is not root is already bound by permissions, so the search runs here
    // directly.
    if (::geteuid() != 0) {
        QStringList files;
        gatherMusicFiles(folder, true, files);
        return files;
    }
    int fds[2];
    if (::pipe(fds) != 0)
        return {QStringLiteral("pipe failed")};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The group is changed before the user, because once the user id is dropped the process
        // can no longer change its group. If either change fails, the child exits with status 2,
        // and the parent turns that into a failure string.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        QStringList files;
        gatherMusicFiles(folder, true, files);
        const QByteArray out = files.join(QLatin1Char('\n')).toUtf8();
        // The whole list goes out in one write. A short or failed write ends the child with status
        // 3, so partial output is never taken as the result.
        const bool written = ::write(fds[1], out.constData(), static_cast<size_t>(out.size())) == out.size();
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    // The parent has closed its own write end, so read returns 0 once the child exits and its end
    // closes; otherwise this loop would never end.
    QByteArray got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A nonzero exit or a death by signal becomes a single message entry, which then fails the
    // caller's comparison of file lists.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {QStringLiteral("the search as nobody failed")};
    // No output means no files. Splitting an empty string would instead give one empty entry.
    return got.isEmpty() ? QStringList{} : QString::fromUtf8(got).split(QLatin1Char('\n'));
}

TEST_F(ImportListTest, FolderThatCannotBeListedIsSkipped)
{
    make(QStringLiteral("top/a.mp3"));
    make(QStringLiteral("top/locked/b.mp3"));
    make(QStringLiteral("top/open/c.mp3"));
    // Other users get read and enter rights, so the unprivileged search can reach top and
    // top/open.
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // The empty name stands for the temporary folder itself, which must also be enterable by other
    // users.
    for (const char *folder : {"", "/top", "/top/open"})
        ASSERT_TRUE(QFile::setPermissions(m_dir.path() + QString::fromLatin1(folder), open));
    const QString locked = path(QStringLiteral("top/locked"));
    // Only the owner can list locked, so the unprivileged search is refused there.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QStringList files = gatherAsOrdinaryUser(path(QStringLiteral("top")));
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // c.mp3 still comes first because it lies deeper. b.mp3 is absent, and the search carries on
    // past the folder it cannot list instead of failing.
    EXPECT_EQ(files, (QStringList{path(QStringLiteral("top/open/c.mp3")), path(QStringLiteral("top/a.mp3"))}));
}

TEST_F(ImportListTest, DropsSplitIntoFoldersThenMP3Files)
{
    make(QStringLiteral("one/a.mp3"));
    make(QStringLiteral("two/b.mp3"));
    // The empty path and readme.txt must end up in neither list.
    const QStringList dropped{
        make(QStringLiteral("x.mp3")),
        path(QStringLiteral("one")),
        make(QStringLiteral("readme.txt")),
        make(QStringLiteral("music.mp3.files/track.wav")),  // ".mp3" anywhere in the path counts
        path(QStringLiteral("two")),
        make(QStringLiteral("LOUD.MP3")),
        QString(),
    };
    const DropSplit split = splitDroppedPaths(dropped);
    // Folders keep the order in which they were dropped.
    EXPECT_EQ(split.folders, (QStringList{path(QStringLiteral("one")), path(QStringLiteral("two"))}));
    // Files are kept by ".mp3" appearing anywhere in the path, in any case. Non-matching files and
    // the empty path are dropped.
    EXPECT_EQ(split.files, (QStringList{path(QStringLiteral("x.mp3")), path(QStringLiteral("music.mp3.files/track.wav")),
                                        path(QStringLiteral("LOUD.MP3"))}));
}

TEST_F(ImportListTest, RowsShowTheFileAsReadInAddingOrder)
{
    // Real MP3 frames read by TagLib: 111 frames of 36 ms are 4 s, 15,984 bytes; a tag in front.
    const QByteArray body = mp3maker::cbrFrames(111);
    const QString tagged = make(QStringLiteral("tagged.mp3"),
                                mp3maker::id3v22Tag({QStringLiteral("Sunrise"), QStringLiteral("Early Bird"),
                                                     QStringLiteral("Mornings"), QStringLiteral("Ambient"),
                                                     QStringLiteral("3/9")})
                                    + body);
    const QString bare = make(QStringLiteral("bare.mp3"), body);
    const QString text = make(QStringLiteral("text.mp3"), "not audio");
    const QString missing = path(QStringLiteral("gone.mp3"));

    // With no reader given, the list reads files through TagLib.
    ImportListModel list;
    QList<std::pair<int, int>> steps;
    // The callback is called once before each path, with a 1-based index and the total; returning
    // true lets the adding go on.
    list.addImportRows({tagged, text, QString(), bare, missing, tagged},
                       [&steps](int i, int n) {
                           steps.append({i, n});
                           return true;
                       });
    // Six calls for six paths, including the empty path and the files that fail to read.
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
    // text.mp3, the empty path and the missing file give no row. The tagged file named twice gives
    // rows 0 and 2.
    ASSERT_EQ(list.rowCount(), 3);  // the same file twice makes two rows
    EXPECT_EQ(list.columnCount(), 11);

    const qint64 taggedSize = QFileInfo(tagged).size();
    // The track "3/9" shows as "03". 15,984 bytes is far below a tenth of a MB, so the size shows
    // as "0 MB". The last two columns hold the length in seconds and the size in bytes.
    const QStringList expectedTagged{
        QStringLiteral("Sunrise"), QStringLiteral("Early Bird"), QStringLiteral("Mornings"), QStringLiteral("Ambient"),
        QStringLiteral("03"), QStringLiteral("32"), QStringLiteral("0:04"), QStringLiteral("0 MB"), tagged,
        QStringLiteral("4"), QString::number(taggedSize)};
    // With no tag, the title is the file name with its extension, the track shows "00", and the
    // empty tag columns stay empty.
    const QStringList expectedBare{
        QStringLiteral("bare.mp3"), QString(), QString(), QString(), QStringLiteral("00"), QStringLiteral("32"),
        QStringLiteral("0:04"), QStringLiteral("0 MB"), bare, QStringLiteral("4"), QStringLiteral("15984")};
    for (int column = 0; column < 11; ++column) {
        EXPECT_EQ(list.data(list.index(0, column)).toString(), expectedTagged[column]) << column;
        EXPECT_EQ(list.data(list.index(1, column)).toString(), expectedBare[column]) << column;
        EXPECT_EQ(list.data(list.index(2, column)).toString(), expectedTagged[column]) << column;
    }
    EXPECT_EQ(list.row(1).actualLength, 4);
    // The actual size is the byte count of the bare frames, 111 frames of 144 bytes each.
    EXPECT_EQ(list.row(1).actualSize, 15984);

    // Lines end in "\r\n" and follow the adding order. The empty path is not reported at all.
    EXPECT_EQ(list.takeUnreadableReport(),
              QStringLiteral("The following files couldn't be read:\r\n") + text + QStringLiteral("\r\n") + missing
                  + QStringLiteral("\r\n"));
    EXPECT_EQ(list.takeUnreadableReport(), QString());  // reported once

    // A false answer before a file stops the adding there: that file and the rest are not read.
    list.addImportRows({bare, missing, tagged}, [](int i, int) { return i < 2; });
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.cell(3, ImportColumn::FileName), bare);
    // The report is empty because missing.mp3 was never tried.
    EXPECT_EQ(list.takeUnreadableReport(), QString());
}

TEST_F(ImportListTest, HeadersAndSizeTexts)
{
    ImportListModel list;
    QStringList headers;
    for (int column = 0; column < list.columnCount(); ++column)
        headers << list.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Title (F2)", "Artist (F3)", "Album (F4)", "Genre (F5)", "Track Nbr (F6)",
                                    "Bitrate", "Length", "File Size", "FileName", "ActualLength", "ActualSize"}));
    struct Case {
        qint64 bytes;
        const char *text;
    };
    // Exact halves of a tenth go to the even tenth: 0.25 MB shows 0.2, 0.75 MB 0.8, 1.25 MB 1.2.
    for (const Case c : {Case{3670016, "3.5 MB"}, Case{4194304, "4 MB"}, Case{0, "0 MB"}, Case{262144, "0.2 MB"},
                         Case{786432, "0.8 MB"}, Case{1310720, "1.2 MB"}, Case{1048575, "1 MB"}}) {
        EXPECT_EQ(importFileSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    }
}

TEST_F(ImportListTest, StatusBarRoundsTheSizeAfterEachRow)
{
    ScriptedReader reader;
    // The scripted reader makes every row read the same no matter what the file holds. This leaves
    // only the file sizes to vary the figures.
    ImportListModel list(&reader);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list.addImportRow(sized(QStringLiteral("small%1.mp3").arg(i), 419430)));  // 0.4 MB
    ASSERT_TRUE(list.addImportRow(sized(QStringLiteral("half.mp3"), 3670016)));                // 3.5 MB

    // "songs" counts every row in the list, while "selected" counts the rows passed in.
    StatusFigures figures = list.statusFigures({0, 1, 2});
    EXPECT_EQ(figures.songs, QStringLiteral("4 songs"));
    EXPECT_EQ(figures.selected, QStringLiteral("Selected: 3 songs"));
    EXPECT_EQ(figures.playTime, QStringLiteral("Play time: 00:05:00"));
    EXPECT_EQ(figures.size, QStringLiteral("Size: 0MB"));  // 0.4 rounds to 0 each time

    figures = list.statusFigures({3, 0});
    EXPECT_EQ(figures.size, QStringLiteral("Size: 4MB"));  // 3.5 to 4 (even), then 4.4 to 4
    // An empty selection gives zero for every selection figure.
    figures = list.statusFigures({});
    EXPECT_EQ(figures.selected, QStringLiteral("Selected: 0 songs"));
    EXPECT_EQ(figures.playTime, QStringLiteral("Play time: 00:00:00"));
    EXPECT_EQ(figures.size, QStringLiteral("Size: 0MB"));
}

TEST_F(ImportListTest, EditsWriteTheValueIntoEverySelectedRow)
{
    ScriptedReader reader;
    ImportListModel list(&reader);
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
        ASSERT_TRUE(list.addImportRow(make(QString::fromLatin1(name))));
    QSignalSpy changed(&list, &ImportListModel::dataChanged);

    // One dataChanged signal is sent per row changed: 3 + 1 + 1 = 5 for these three calls.
    EXPECT_TRUE(list.setColumnValue({0, 1, 3}, ImportColumn::Artist, QStringLiteral("The Band")));
    EXPECT_TRUE(list.setColumnValue({2}, ImportColumn::Track, QStringLiteral("7")));
    EXPECT_TRUE(list.setColumnValue({1}, ImportColumn::Title, QStringLiteral("Renamed")));
    EXPECT_EQ(changed.count(), 5);
    // An empty value and the columns that are not tags change nothing.
    EXPECT_FALSE(list.setColumnValue({0, 1, 2, 3}, ImportColumn::Artist, QString()));
    for (const int column : {ImportColumn::Bitrate, ImportColumn::Length, ImportColumn::FileSize,
                             ImportColumn::FileName, ImportColumn::ActualLength, ImportColumn::ActualSize})
        EXPECT_FALSE(list.setColumnValue({0}, column, QStringLiteral("999"))) << column;
    EXPECT_EQ(changed.count(), 5);

    QStringList artists, titles, tracks;
    for (int r = 0; r < 4; ++r) {
        artists << list.cell(r, ImportColumn::Artist);
        titles << list.cell(r, ImportColumn::Title);
        tracks << list.cell(r, ImportColumn::Track);
    }
    // Row 2 keeps the scripted reader's "Artist", because only rows 0, 1 and 3 were selected.
    EXPECT_EQ(artists, (QStringList{"The Band", "The Band", "Artist", "The Band"}));
    EXPECT_EQ(titles, (QStringList{"a", "Renamed", "c", "d"}));
    EXPECT_EQ(tracks, (QStringList{"03", "03", "7", "03"}));  // as typed, not brought to two digits
    // Bitrate stays as read, since the write to it above was refused.
    EXPECT_EQ(list.cell(0, ImportColumn::Bitrate), QStringLiteral("128"));

    // The rows to remove come unordered and with a repeat. Rows 0 and 3 go once each, which leaves
    // b ("Renamed") and c.
    list.removeRows({3, 0, 3});
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.cell(0, ImportColumn::Title), QStringLiteral("Renamed"));
    EXPECT_EQ(list.cell(1, ImportColumn::Title), QStringLiteral("c"));
}

TEST(TrackNumber, OnlyWholeNumbersUpTo65535)
{
    struct Case {
        const char *text;
        bool valid;
    };
    // "0" and "65535" are accepted, but "065535" is not, although its value is 65535. Spaces
    // around a number are allowed. Signs, fractions, slashes, exponents and anything over 65535
    // are refused.
    for (const Case c : {Case{"7", true}, Case{"0", true}, Case{"065535", false}, Case{"65535", true},
                         Case{"65536", false}, Case{"abc", false}, Case{"", false}, Case{"-1", false},
                         Case{"7.5", false}, Case{"3/12", false}, Case{" 12 ", true}, Case{"1e3", false}}) {
        EXPECT_EQ(isValidTrackNumber(QString::fromLatin1(c.text)), c.valid) << c.text;
    }
}

}  // namespace
