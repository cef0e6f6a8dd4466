#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct clsSong;

// Filename templates: a song's tags turned into its copy's path below the chosen folder. Plain
// functions of their inputs; the Copy to PC window and the command line both use them.

inline const QString kTagMissing = QStringLiteral("(Tag Missing)");
inline const QString kPlaylistNameTag = QStringLiteral("(Playlist name)");
inline const QString kDefaultTemplate = QStringLiteral("%a - %t");

// The six ready-made templates of the chooser, in its order.
const QStringList &readyMadeTemplates();

// Cleans `text` in place. Both rules drop control characters (0x00-0x1F, 0x7F). The tag-value
// rule (isFolderPath false) leaves no separator, colon or run of dots, so a tag value never adds a
// folder level; the folder rule keeps "/", "\" and ":".
void removeInvalidChars(QString &text, bool isFolderPath);

// The song's path below the chosen folder, without the dot and extension: each tag replaced by
// its cleaned value (or "(Tag Missing)"), a backslash or "/" of the template making a sub-folder
// ("/"), leading and trailing spaces dropped. Every folder level is a real name: empty levels are
// dropped, and a level of dots alone (which would name the folder or its parent) is "(Tag Missing)".
QString buildSongFileName(const clsSong &song, const QString &format);

// The longest name a file system takes for one folder level or file, in bytes.
constexpr qsizetype kLongestNameBytes = 255;

// `relative` (a path below the chosen folder, "/"-separated) with "." + `extension` behind it
// (none when the extension is empty), every level shortened at a character boundary to the
// longest name a file system takes; the file name is shortened before its extension, which stays.
QString fittedTargetName(const QString &relative, const QString &extension);

// Whether `path` lies inside `folder` (itself or below it), both taken as absolute paths from the
// current folder, with "." and ".." levels resolved as text.
bool liesInsideFolder(const QString &path, const QString &folder);

// A template in its example form: each tag replaced by its word ("Artist - Title"), without the
// extension; its folder separators shown as "/".
QString templateExampleForm(const QString &format);
// "Example: " + folder + the example form + ".mp3".
QString exampleLine(const QString &folder, const QString &format);

// The extension of a song file on the iPod (the text after the last dot of its file name; empty
// when there is none). Only the file name's own part counts, so no separator comes with it.
QString songFileExtension(const QString &ipodFileName);

// A playlist title as one folder name: cleaned with the tag-value rule, "(Tag Missing)" when
// nothing is left, so a title never makes a folder level of its own or climbs out.
QString playlistFolderName(const QString &title);
// `folder` with every "(Playlist name)" replaced by the playlist's folder name.
QString folderForPlaylist(const QString &folder, const QString &playlistTitle);

// A folder text with a trailing "/" (an empty one becomes "/").
QString withTrailingSeparator(const QString &folder);

// The checks run before a transfer, in their order. A template holding a control character, or
// whose own text has a folder level of dots alone ("..\%t"), fails as one with invalid characters;
// the file system's root alone fails as a folder without a drive. `showingPlaylists` is true when the main
// window shows the playlist list. The first failing check's message, or nothing when all pass.
enum class TransferCheck { Ok, NoFolder, InvalidCharacters, NoDrive, InvalidTag, PlaylistTagInSongView };
TransferCheck checkTransfer(const QString &folder, const QString &format, bool showingPlaylists);
QString transferCheckMessage(TransferCheck check);
