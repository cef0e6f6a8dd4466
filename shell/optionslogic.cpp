/*
 * Moves settings between AppSettings and the Options window's Values. load turns the action texts
 * into list indexes and the widths into texts. apply writes them back after correcting the width
 * boxes through the shared columnwidth rule. takeBrowsedFolder stores a chosen folder with a
 * trailing "/".
 */
#include "shell/optionslogic.h"

#include "common/productinfo.h"
#include "shell/columnwidthrule.h"

namespace options {

namespace {

// Position i is the text that the window's index i stands for, so load and apply agree only while
// this order is kept.
const std::array<QString, 3> kPlaylistActions{QStringLiteral("view"), QStringLiteral("transfer"), QStringLiteral("play")};
const std::array<QString, 2> kSongActions{QStringLiteral("transfer"), QStringLiteral("play")};

template <size_t N>
int itemOf(const std::array<QString, N> &items, const QString &value)
{
    for (size_t i = 0; i < N; ++i)
        if (items[i] == value)
            return static_cast<int>(i);
    // A stored text not in the list gives -1, e.g. a playlist action "edit".
    return -1;
}

}  // namespace

Values load(const AppSettings &settings)
{
    Values values;
    values.allowP2P = settings.allowRemoteAccess;
    values.iTunesFiles = settings.createITunesImportFiles;
    values.playlistAction = itemOf(kPlaylistActions, settings.defaultPlaylistAction);
    values.songAction = itemOf(kSongActions, settings.defaultSongAction);
    values.defaultFolder = settings.defaultExtractFolder;
    for (int box = 0; box < kWidthBoxCount; ++box)
        values.widths[box] = QString::number(settings.columnWidths[kWidthBoxEntries[box]]);
    return values;
}

std::optional<qint16> widthNumber(const QString &text) { return columnwidth::number(text); }

bool correctWidths(std::array<QString, kWidthBoxCount> &widths)
{
    bool raised = false;
    for (QString &box : widths) {
        const std::optional<columnwidth::Width> width = columnwidth::accepted(box);
        // A box that is not a number becomes "100". One below kNarrowest, e.g. "030", becomes "50"
        // and is reported. A valid number such as "0070" is left as typed.
        if (!width) {
            box = QStringLiteral("100");
        } else if (width->raised) {
            box = QString::number(width->percentage);
            raised = true;
        }
    }
    return raised;
}

bool apply(Values &values, AppSettings &settings)
{
    settings.allowRemoteAccess = values.allowP2P;
    settings.createITunesImportFiles = values.iTunesFiles;
    // An index of -1, from an unknown stored text, leaves the setting as it was.
    if (values.playlistAction >= 0 && values.playlistAction < static_cast<int>(kPlaylistActions.size()))
        settings.defaultPlaylistAction = kPlaylistActions[static_cast<size_t>(values.playlistAction)];
    if (values.songAction >= 0 && values.songAction < static_cast<int>(kSongActions.size()))
        settings.defaultSongAction = kSongActions[static_cast<size_t>(values.songAction)];
    // correctWidths runs first so that every box holds a number, which the dereference below
    // relies on.
    const bool raised = correctWidths(values.widths);
    for (int box = 0; box < kWidthBoxCount; ++box)
        settings.columnWidths[kWidthBoxEntries[box]] = *widthNumber(values.widths[box]);
    settings.defaultExtractFolder = values.defaultFolder;
    // True tells the window that at least one box was raised to kNarrowest.
    return raised;
}

std::optional<QString> takeBrowsedFolder(const QString &folder, AppSettings &settings)
{
    // An empty folder, as from a cancelled chooser, changes nothing and returns no text.
    if (folder.isEmpty())
        return std::nullopt;
    settings.defaultExtractFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return settings.defaultExtractFolder;
}

QString p2pHelpText()
{
    // The help text uses CR LF line ends and closes with the product's contact address constant in
    // parentheses.
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Tarvex can be used to share music from your iPod over a network.") + crlf + crlf
           + QStringLiteral("To set this up:") + crlf
           + QStringLiteral("1) Share the iPod's drive over the network with Samba (in your file manager, right click "
                            "on it, then 'Sharing Options')")
           + QStringLiteral("This will share your iPod drive to other people.  If you are worried about security, "
                            "share as Read-Only")
           + crlf
           + QStringLiteral("2) Click the 'Allow P2P sharing' option on the Options screen. This allows other users on "
                            "the network to run Tarvex remotely.")
           + crlf + crlf
           + QStringLiteral("Now friends can type in smb://<Your computername>/<iPod sharename> in their file manager "
                            "and run Tarvex from their computers.")
           + crlf + crlf
           + QStringLiteral("They will not be able to change any options but will be able to browse your collection "
                            "and download mp3s!")
           + crlf + crlf + QStringLiteral("If you need further help setting this up please email me.  (")
           + QString(productinfo::kMaintainerEmail) + QStringLiteral(")");
}

}  // namespace options
