// Filename templates: expansion, cleaning, the example line, the chooser's list and the checks
// made before a transfer.
#include "database/clsSong.h"
#include "topc/filenametemplate.h"

#include <gtest/gtest.h>

namespace {

// Builds a song from UTF-8 literals so that cases can use non-ASCII text. Album and genre default
// to empty and the track number to 0, and the Expansion cases rely on these defaults for tags they
// leave out.
clsSong makeSong(const char *title, const char *artist, const char *album = "", const char *genre = "", int track = 0)
{
    clsSong song;
    song.Title = QString::fromUtf8(title);
    song.Artist = QString::fromUtf8(artist);
    song.Album = QString::fromUtf8(album);
    song.Genre = QString::fromUtf8(genre);
    song.trackNbr = track;
    return song;
}

// Each case pairs a template with the file name buildSongFileName should give. The cases show that
// an empty tag becomes "(Tag Missing)", that levels are joined with "/", and that surrounding
// spaces are trimmed.
TEST(FilenameTemplate, Expansion)
{
    struct Case {
        const char *format;
        clsSong song;
        const char *expected;
    };
    // Track numbers are padded to two digits but never cut: 5 gives "05", 0 gives "00", and 112
    // stays "112". The same placeholder text stands in for empty tags, unknown tags like %T, a
    // lone trailing "%", and the second half of "%%".
    const Case cases[] = {
        {"%a - %t", makeSong("  Hello  ", ""), "(Tag Missing) - Hello"},
        {"%n - %t", makeSong("Five", "x", "", "", 5), "05 - Five"},
        {"%n - %t", makeSong("Zero", "x", "", "", 0), "00 - Zero"},
        {"%n", makeSong("t", "a", "", "", 112), "112"},
        {"%t", makeSong("AC/DC: Live?", ""), "AC DC Live"},
        {"%a\\%t", makeSong("t", "a\\b"), "a b/t"},  // a value's backslash makes no folder; the template's does
        {"%a", makeSong("t", "R*E*M"), "R,E,M"},
        {"%l", makeSong("t", "a", "Vol...3"), "Vol.3"},
        {"[%t]", makeSong("?", "a"), "[]"},  // emptiness is tested before cleaning
        {" %t ", makeSong("Spaced", "a"), "Spaced"},
        {"%g\\%a\\%l\\%n - %t", makeSong("T", "A", "L", "G", 3), "G/A/L/03 - T"},
        {"%T - %t", makeSong("t", "a"), "(Tag Missing) - t"},  // tags are case-sensitive
        {"%t%", makeSong("t", "a"), "t(Tag Missing)"},
        {"100%%", makeSong("t", "a"), "100(Tag Missing)"},
        {"%t", makeSong("a|b\"c#d<e>f", "a"), "a,bcdef"},
        {"%t", makeSong("Be\x07ll\ttab\x7f\nend", "a"), "Belltabend"},  // control characters dropped
        // "/" separates folders as the backslash does; empty levels are dropped.
        {"%a/%l/%t", makeSong("T", "A", "L"), "A/L/T"},
        {"%a\\\\%t\\", makeSong("T", "A"), "A/T/(Tag Missing)"},
        {"/%t", makeSong("T", "A"), "T"},
        // Pieces harmless alone that would climb once joined: a level of dots is a missing tag.
        {"%a%t\\%l", makeSong("...", ".", "L"), "(Tag Missing)/L"},
        {"%t.\\%a", makeSong(".", "A"), "(Tag Missing)/A"},
        {"%t..\\%t", makeSong("?", "A"), "(Tag Missing)/(Tag Missing)"},
        {"%a\\%t", makeSong("..", "."), "(Tag Missing)/(Tag Missing)"},
    };
    // The format is streamed after the check so that a failing case names its template.
    for (const Case &c : cases)
        EXPECT_EQ(buildSongFileName(c.song, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected)) << c.format;
}

// removeInvalidChars cleans text in place, and its flag picks folder rules over name rules. In a
// name, "/" and "\\" become spaces, while ":" and "?" are dropped. In a folder, separators and ":"
// are kept. In both modes "*" becomes ",", "<" and ">" vanish, and any run of dots collapses to
// one, so "/x/../y/" cannot climb.
TEST(FilenameTemplate, CleaningRules)
{
    struct Case {
        const char *input;
        bool folder;
        const char *expected;
    };
    const Case cases[] = {
        {"AC/DC: Live?", false, "AC DC Live"},
        {"a\\b", false, "a b"},
        {"Vol....3", false, "Vol.3"},
        {"/home/me/Mus?ic*/a:b\\c/", true, "/home/me/Music,/a:b\\c/"},
        {"/x/../y/", true, "/x/./y/"},
        {"/x/<All Songs>/", true, "/x/All Songs/"},
    };
    for (const Case &c : cases) {
        QString text = QString::fromUtf8(c.input);
        // The function rewrites its argument, so the test cleans a copy and then compares it.
        removeInvalidChars(text, c.folder);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.input;
    }
}

// playlistFolderName turns a title into exactly one level, so a title cannot add or climb folders.
// A slash becomes a space, so "../../.config" gives ". . .config". A title that cleans to nothing
// or to dots, such as "" or "..", becomes "(Tag Missing)".
TEST(FilenameTemplate, PlaylistTitleIsOneFolderName)
{
    struct Case {
        const char *title;
        const char *expected;
    };
    const Case cases[] = {
        {"Road Trip", "Road Trip"}, {"../../.config", ". . .config"}, {"Rock/Pop", "Rock Pop"},
        {"..", "(Tag Missing)"},    {"", "(Tag Missing)"},            {"<All Songs>", "All Songs"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(playlistFolderName(QString::fromUtf8(c.title)), QString::fromUtf8(c.expected)) << c.title;
    // Every "(Playlist name)" in the folder is replaced by the cleaned title, so "a/b" appears
    // twice as "a b".
    EXPECT_EQ(folderForPlaylist(QStringLiteral("/m/(Playlist name)/x/(Playlist name)/"), QStringLiteral("a/b")),
              QStringLiteral("/m/a b/x/a b/"));
    // The placeholder match is case-sensitive, so the lower-case form is left as written.
    EXPECT_EQ(folderForPlaylist(QStringLiteral("/m/(playlist name)/"), QStringLiteral("a")),
              QStringLiteral("/m/(playlist name)/"));
}

// exampleLine puts "Example: " and the folder before the template. It shows each known tag as its
// word, leaves an unknown tag such as %x untouched, and ends with ".mp3". A null folder adds
// nothing before the name.
TEST(FilenameTemplate, ExampleLineAndChooserEntries)
{
    EXPECT_EQ(exampleLine(QStringLiteral("/home/me/Music/"), QStringLiteral("%a - %t")),
              QStringLiteral("Example: /home/me/Music/Artist - Title.mp3"));
    EXPECT_EQ(exampleLine(QString(), QStringLiteral("%n %l %g %x")), QStringLiteral("Example: TrackNbr Album Genre %x.mp3"));
    // A stored template with backslashes shows its folders as a Linux user writes them.
    EXPECT_EQ(exampleLine(QStringLiteral("/m/"), QStringLiteral("%a\\%l/%t")), QStringLiteral("Example: /m/Artist/Album/Title.mp3"));

    // These are the chooser's ready-made templates in their shown order, each in the form
    // templateExampleForm gives.
    const QStringList expected = {
        QStringLiteral("TrackNbr - Title"),
        QStringLiteral("Artist - Title"),
        QStringLiteral("Artist - Album - Title"),
        QStringLiteral("Artist - Album/TrackNbr - Title"),
        QStringLiteral("Artist/Album/TrackNbr - Title"),
        QStringLiteral("Genre/Artist/Album/TrackNbr - Title"),
    };
    // This is an assertion rather than an expectation, so a shorter list stops the test before
    // at(i) could read past its end.
    ASSERT_EQ(readyMadeTemplates().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(templateExampleForm(readyMadeTemplates().at(i)), expected.at(i));
}

// checkTransfer reports only the first check that fails. The cases fix the order: an empty folder
// comes first, then a missing drive, then invalid characters or tags. "Music/" with "%T" gives
// NoDrive, not InvalidTag. A "%" in the folder is also judged as a tag, so "/Music 100%/" fails.
TEST(FilenameTemplate, ChecksInOrder)
{
    struct Case {
        const char *folder;
        const char *format;
        bool showingPlaylists;
        TransferCheck expected;
    };
    // The third argument says whether playlists are being shown. Only when it is false does
    // "(Playlist name)" in the folder fail. The lower-case spelling passes, since it is not the
    // placeholder.
    const Case cases[] = {
        {"", "%a:%t", false, TransferCheck::NoFolder},  // the first failing check wins
        {"/m/", "%a:%t", true, TransferCheck::InvalidCharacters},
        {"/m/", "%a/%t", true, TransferCheck::Ok},  // "/" separates folders as the backslash does
        {"/m/", "..\\..\\%t", true, TransferCheck::InvalidCharacters},  // literal text that climbs
        {"/m/", "%a/../%t", true, TransferCheck::InvalidCharacters},
        {"/m/", "%a\\ . \\%t", true, TransferCheck::InvalidCharacters},
        {"/m/", "..%t", true, TransferCheck::Ok},  // a name beginning with dots stays in its folder
        {"/m/", "%a\t%t", true, TransferCheck::InvalidCharacters},  // a control character
        {"/", "%t", true, TransferCheck::NoDrive},  // what an emptied box becomes when left
        {"//", "%t", true, TransferCheck::NoDrive},
        {"/m/", "%a\\\"#%t", true, TransferCheck::Ok},  // backslash, quote and # pass
        {"Music/", "%T - %t", true, TransferCheck::NoDrive},
        {"\\", "%t", true, TransferCheck::NoDrive},  // what an empty box becomes when left
        {"/m/", "%T - %t", true, TransferCheck::InvalidTag},
        {"/m/", "%x", true, TransferCheck::InvalidTag},
        {"/m/", "%t%", true, TransferCheck::InvalidTag},
        {"/Music 100%/", "%a - %t", true, TransferCheck::InvalidTag},
        {"/m/(Playlist name)/", "%t", false, TransferCheck::PlaylistTagInSongView},
        {"/m/(Playlist name)/", "%t", true, TransferCheck::Ok},
        {"/m/(playlist name)/", "%t", false, TransferCheck::Ok},
        {"/m/", "%g\\%a\\%l\\%n - %t", false, TransferCheck::Ok},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(checkTransfer(QString::fromUtf8(c.folder), QString::fromUtf8(c.format), c.showingPlaylists), c.expected)
            << c.folder << " " << c.format;
    }
    // The user's message is pinned word for word, including the two spaces after the first full
    // stop.
    EXPECT_EQ(transferCheckMessage(TransferCheck::InvalidTag),
              QStringLiteral("You have used an invalid tag in the filename format.  Please use the key provided above."));
}

// Every level of a copy's path fits the 255 bytes a file system takes, cut between characters; the
// file name is cut before its extension.
TEST(FilenameTemplate, NamesFitTheFileSystem)
{
    const QString e(QChar(0xE9));                                   // 2 bytes in UTF-8
    const QString car = QString::fromUtf8("\xF0\x9F\x9A\x97");  // 4 bytes, two UTF-16 units
    struct Case {
        QString relative, extension, expected;
    };
    // The cases work the byte limit through. Three hundred x's keep 251, plus four bytes for
    // ".mp3", giving 255. Two-byte characters keep 125, since 250 + 4 = 254 and 126 would reach
    // 256. For the car, 1 + 62 × 4 + 4 = 253, and one more would pass 255. Each cut falls between
    // whole characters, never inside a surrogate pair. A too-long extension is itself cut, so "t."
    // plus 253 e's gives 255. A folder level is cut alone, leaving the name after it as it is.
    const Case cases[] = {
        {QStringLiteral("a/b"), QStringLiteral("mp3"), QStringLiteral("a/b.mp3")},
        {QString(300, QLatin1Char('x')), QStringLiteral("mp3"), QString(251, QLatin1Char('x')) + QStringLiteral(".mp3")},
        {QString(251, QLatin1Char('x')), QStringLiteral("mp3"), QString(251, QLatin1Char('x')) + QStringLiteral(".mp3")},
        {e.repeated(200), QStringLiteral("mp3"), e.repeated(125) + QStringLiteral(".mp3")},
        {QLatin1Char('x') + car.repeated(100), QStringLiteral("m4a"), QLatin1Char('x') + car.repeated(62) + QStringLiteral(".m4a")},
        {QString(256, QLatin1Char('d')) + QStringLiteral("/t"), QString(), QString(255, QLatin1Char('d')) + QStringLiteral("/t")},
        {QStringLiteral("t"), QString(300, QLatin1Char('e')), QStringLiteral("t.") + QString(253, QLatin1Char('e'))},
    };
    for (const Case &c : cases) {
        const QString fitted = fittedTargetName(c.relative, c.extension);
        EXPECT_EQ(fitted, c.expected) << c.relative.size();
        // Every level between slashes is checked in UTF-8 bytes, so a character-count pass cannot
        // hide an overlong level.
        for (const QString &level : fitted.split(QLatin1Char('/')))
            EXPECT_LE(level.toUtf8().size(), 255);
    }
    // Playlist folder names are held to the same 255-byte limit.
    EXPECT_EQ(playlistFolderName(QString(300, QLatin1Char('p'))), QString(255, QLatin1Char('p')));
}

// liesInsideFolder resolves "." and ".." before comparing. "/m/../x.mp3" therefore lies outside
// "/m/", while "/m/./a/../b" stays inside. The match ends at a level boundary, so "/mm" is not
// inside "/m", and a path equal to the folder counts as inside. Relative paths follow the same
// rules.
TEST(FilenameTemplate, InsideTheFolder)
{
    struct Case {
        const char *path, *folder;
        bool inside;
    };
    const Case cases[] = {
        {"/m/a/b.mp3", "/m/", true},   {"/m/a/b.mp3", "/m", true},      {"/m", "/m/", true},
        {"/m/../x.mp3", "/m/", false}, {"/mm/x.mp3", "/m", false},      {"/m/./a/../b", "/m", true},
        {"/x.mp3", "/m/", false},      {"rel/a.mp3", "rel/", true},     {"rel/../../a", "rel", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(liesInsideFolder(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.inside) << c.path << " in " << c.folder;
}

// The extension comes from the last level only. Both "\\" and ":" count as separators, and a dot
// in a folder name does not count. In "a.mp3\\..\\..\\evil" the last level, "evil", has no dot, so
// the result is empty.
TEST(FilenameTemplate, ExtensionComesFromTheFileNameOnly)
{
    EXPECT_EQ(songFileExtension(QStringLiteral("\\iPod_Control\\Music\\F01\\A.m4a")), QStringLiteral("m4a"));
    EXPECT_EQ(songFileExtension(QStringLiteral(":iPod_Control:Music:F01:NOEXT")), QString());
    EXPECT_EQ(songFileExtension(QStringLiteral("\\iPod_Control\\Mu.sic\\F01\\NOEXT")), QString());
    EXPECT_EQ(songFileExtension(QStringLiteral("\\x\\a.mp3\\..\\..\\evil")), QString());
}

}  // namespace
