/*
 * Tests of clsIniFile on one file in a fresh temporary folder per test: matching of section and
 * key names, in-place updates that keep the file's layout, creation of a missing file and section,
 * line endings, the 254-character read limit, reading values as text or as numbers, and a write
 * that cannot be made. The fixture's ini() points a new clsIniFile at the path with Create, and
 * the file does not have to exist. Tests then compare what Text and Data return, and the exact
 * bytes left on disk.
 */
#include "shell/clsIniFile.h"

#include "platform/runtimefailure.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Every test uses this one path inside its own QTemporaryDir, so files from one test never
    // reach another.
    QString path() const { return m_dir.path() + QStringLiteral("/tarvex.ini"); }
    void write(const QByteArray &bytes) const { testutil::writeFile(path(), bytes); }
    QByteArray contents() const { return testutil::readFile(path()); }
    // Returns a fresh object on each call, so each read in a test goes through a new clsIniFile
    // reading the file as it is now.
    clsIniFile ini() const
    {
        clsIniFile file;
        file.Create(path());
        return file;
    }

    QTemporaryDir m_dir;
};

// The layout that writes must keep: a leading comment, a blank line, an indented key with spaces
// around '=' and after the value, an upper-case section name, a value ending in a comma, and a
// comment just before the next section.
const QByteArray kMixedFile =
    "; Tarvex settings\n"
    "[Other]\n"
    "defaultSongAction=keep\n"
    "\n"
    "[GENERAL]\n"
    "  DefaultSongAction = play  \n"
    "ColumnWidths=1,2,\n"
    "; about the next section\n"
    "[Third]\n"
    "x=1\n";

TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseAndValuesAreTrimmed)
{
    write(kMixedFile);
    // Both section and key are looked up in a different case from the file, and the value comes
    // back without the spaces around it.
    EXPECT_EQ(ini().Text(QStringLiteral("general"), QStringLiteral("DEFAULTSONGACTION")), QStringLiteral("play"));
    EXPECT_EQ(ini().Text(QStringLiteral("other"), QStringLiteral("defaultsongaction")), QStringLiteral("keep"));
    EXPECT_EQ(ini().Text(QStringLiteral("Third"), QStringLiteral("X")), QStringLiteral("1"));
    // A key of another section is not found in this one.
    EXPECT_EQ(ini().Text(QStringLiteral("Third"), QStringLiteral("ColumnWidths")), QString());
}

// In the expected bytes, only the text after '=' is replaced and the indent and the space before
// '=' stay. A new key goes after the section's last key, ahead of the comment that leads into
// [Third]. A new section is added at the end after a blank line.
TEST_F(IniFileTest, WritesUpdateInPlaceAndKeepEveryOtherLine)
{
    write(kMixedFile);
    clsIniFile file = ini();
    file.setText(QStringLiteral("General"), QStringLiteral("defaultsongaction"), QStringLiteral("transfer"));
    file.setText(QStringLiteral("general"), QStringLiteral("playListsView"), QStringLiteral("list"));
    file.setText(QStringLiteral("Fourth"), QStringLiteral("y"), QStringLiteral("2"));
    EXPECT_EQ(contents(),
              QByteArray("; Tarvex settings\n"
                         "[Other]\n"
                         "defaultSongAction=keep\n"
                         "\n"
                         "[GENERAL]\n"
                         "  DefaultSongAction =transfer\n"
                         "ColumnWidths=1,2,\n"
                         "playListsView=list\n"
                         "; about the next section\n"
                         "[Third]\n"
                         "x=1\n"
                         "\n"
                         "[Fourth]\n"
                         "y=2\n"));
    EXPECT_EQ(file.Text(QStringLiteral("GENERAL"), QStringLiteral("DefaultSongAction")), QStringLiteral("transfer"));
}

// With no file, Text gives an empty string and Data gives -1, and neither creates the file. The
// first write creates it with its section. In a CRLF file both the changed line and the added line
// end in CRLF.
TEST_F(IniFileTest, CreatesFileSectionAndKeyAndKeepsCrLfFiles)
{
    clsIniFile file = ini();
    EXPECT_EQ(file.Text(QStringLiteral("General"), QStringLiteral("a")), QString());
    EXPECT_EQ(file.Data(QStringLiteral("General"), QStringLiteral("a")), -1);
    EXPECT_FALSE(QFileInfo::exists(path()));  // reading creates nothing

    file.setText(QStringLiteral("General"), QStringLiteral("a"), QStringLiteral("1"));
    file.setData(QStringLiteral("General"), QStringLiteral("b"), -5);
    EXPECT_EQ(contents(), QByteArray("[General]\na=1\nb=-5\n"));

    write("[General]\r\na=1\r\n");
    file.setText(QStringLiteral("General"), QStringLiteral("a"), QStringLiteral("2"));
    file.setText(QStringLiteral("General"), QStringLiteral("c"), QStringLiteral("3"));
    EXPECT_EQ(contents(), QByteArray("[General]\r\na=2\r\nc=3\r\n"));

    // Every write went through a temporary file that is gone once it is renamed into place.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tarvex.ini")});
}

TEST_F(IniFileTest, ReadsAreCutAt254Characters)
{
    // 200 'a' and 100 'é' make 300 characters, so the 254 kept are the 200 'a' and 54 'é'. The cut
    // counts characters, not UTF-8 bytes.
    const QString longValue = QString(200, QLatin1Char('a')) + QString(100, QChar(0x00E9));  // é: two bytes each
    clsIniFile file = ini();
    file.setText(QStringLiteral("General"), QStringLiteral("long"), longValue);
    EXPECT_EQ(file.Text(QStringLiteral("General"), QStringLiteral("long")), longValue.left(254));
    EXPECT_TRUE(contents().contains(longValue.toUtf8()));  // the file keeps the whole value

    // A value of exactly 254 characters is at the limit and comes back whole.
    const QString exact(254, QLatin1Char('b'));
    file.setText(QStringLiteral("General"), QStringLiteral("exact"), exact);
    EXPECT_EQ(file.Text(QStringLiteral("General"), QStringLiteral("exact")), exact);
}

// Data reads a leading whole number: "12abc" gives 12, "abc" or a quoted text gives 0, an empty or
// missing value gives -1, and 99999 is clamped to 32767. Text strips the quotes. The key is asked
// for as "K" against a file line with "k".
TEST_F(IniFileTest, ValuesAsTextAndAsNumbers)
{
    struct Case {
        const char *line;
        const char *text;
        qint16 data;
    };
    const Case cases[] = {
        {"k=42", "42", 42},
        {"k =  -7  ", "-7", -7},
        {"k=12abc", "12abc", 12},
        {"k=abc", "abc", 0},
        {"k=", "", -1},
        {"k=99999", "99999", 32767},
        {"k=\"quoted value\"", "quoted value", 0},
        {"k=Caf\xC3\xA9", "Caf\xC3\xA9", 0},
        {"other=1", "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        write(QByteArray("[General]\n") + c.line + "\n");
        EXPECT_EQ(ini().Text(QStringLiteral("General"), QStringLiteral("K")), QString::fromUtf8(c.text));
        EXPECT_EQ(ini().Data(QStringLiteral("General"), QStringLiteral("K")), c.data);
    }
}

// The setText call must throw RuntimeFailure, and a later read still finds nothing there.
TEST_F(IniFileTest, AWriteThatCannotBeMadeThrowsAndLeavesNoFile)
{
    // A "folder" that is a file: nothing can be created inside it.
    testutil::writeFile(m_dir.path() + QStringLiteral("/notafolder"), "x");
    clsIniFile file;
    file.Create(m_dir.path() + QStringLiteral("/notafolder/tarvex.ini"));
    EXPECT_THROW(file.setText(QStringLiteral("General"), QStringLiteral("a"), QStringLiteral("1")),
                 platform::RuntimeFailure);
    EXPECT_EQ(file.Text(QStringLiteral("General"), QStringLiteral("a")), QString());
}

}  // namespace
