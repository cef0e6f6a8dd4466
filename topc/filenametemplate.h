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

// Cleans `text` in place. The tag-value rule (isFolderPath false) leaves no separator, colon or
// run of dots, so a tag value never adds a folder level; the folder rule keeps "/", "\" and ":".
void removeInvalidChars(QString &text, bool isFolderPath);

// The song's path below the chosen folder, without the dot and extension: each tag replaced by
// its cleaned value (or "(Tag Missing)"), a backslash of the template making a sub-folder ("/"),
// leading and trailing spaces dropped.
QString buildSongFileName(const clsSong &song, const QString &format);

// A template in its example form: each tag replaced by its word ("Artist - Title"), without the
// extension.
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

// The checks run before a transfer, in their order. `showingPlaylists` is true when the main
// window shows the playlist list. The first failing check's message, or nothing when all pass.
enum class TransferCheck { Ok, NoFolder, InvalidCharacters, NoDrive, InvalidTag, PlaylistTagInSongView };
TransferCheck checkTransfer(const QString &folder, const QString &format, bool showingPlaylists);
QString transferCheckMessage(TransferCheck check);
