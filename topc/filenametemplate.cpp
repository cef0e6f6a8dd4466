#include "topc/filenametemplate.h"

#include "database/clsSong.h"

#include <QDir>

namespace {

struct TagWord {
    QChar tag;
    const char *word;
};
// The order the example line replaces them in.
constexpr TagWord kTagWords[] = {{u't', "Title"}, {u'a', "Artist"}, {u'l', "Album"}, {u'g', "Genre"}, {u'n', "TrackNbr"}};

QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// The tag's value for the song; nullopt for a letter that is no tag.
std::optional<QString> tagValue(const clsSong &song, QChar tag)
{
    switch (tag.unicode()) {
    case u't': return trimSpaces(song.Title);
    case u'a': return trimSpaces(song.Artist);
    case u'l': return trimSpaces(song.Album);
    case u'g': return trimSpaces(song.Genre);
    case u'n': return QStringLiteral("%1").arg(song.trackNbr, 2, 10, QLatin1Char('0'));
    default: return std::nullopt;
    }
}

}  // namespace

const QStringList &readyMadeTemplates()
{
    static const QStringList templates = {
        QStringLiteral("%n - %t"),          QStringLiteral("%a - %t"),          QStringLiteral("%a - %l - %t"),
        QStringLiteral("%a - %l\\%n - %t"), QStringLiteral("%a\\%l\\%n - %t"), QStringLiteral("%g\\%a\\%l\\%n - %t"),
    };
    return templates;
}

void removeInvalidChars(QString &text, bool isFolderPath)
{
    text.remove(QLatin1Char('?'));
    if (!isFolderPath)
        text.replace(QLatin1Char('/'), QLatin1Char(' '));
    text.replace(QLatin1Char('*'), QLatin1Char(','));
    if (!isFolderPath) {
        text.remove(QLatin1Char(':'));
        text.replace(QLatin1Char('\\'), QLatin1Char(' '));
    }
    text.remove(QLatin1Char('#'));
    text.remove(QLatin1Char('<'));
    text.remove(QLatin1Char('>'));
    text.replace(QLatin1Char('|'), QLatin1Char(','));
    text.remove(QLatin1Char('"'));
    while (text.contains(QLatin1String("..")))
        text.replace(QLatin1String(".."), QLatin1String("."));
}

QString buildSongFileName(const clsSong &song, const QString &format)
{
    QString result;
    result.reserve(format.size() * 4);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            // The template's backslash is its folder separator.
            result += c == QLatin1Char('\\') ? QLatin1Char('/') : c;
            continue;
        }
        ++i;  // the tag letter is consumed, whatever it is
        const std::optional<QString> value = i < format.size() ? tagValue(song, format.at(i)) : std::nullopt;
        if (!value || value->isEmpty()) {
            result += kTagMissing;
            continue;
        }
        QString cleaned = *value;
        removeInvalidChars(cleaned, false);
        result += cleaned;
    }
    return trimSpaces(result);
}

QString templateExampleForm(const QString &format)
{
    QString example = format;
    for (const TagWord &tw : kTagWords)
        example.replace(QLatin1Char('%') + tw.tag, QLatin1String(tw.word));
    return example;
}

QString exampleLine(const QString &folder, const QString &format)
{
    return QStringLiteral("Example: ") + folder + templateExampleForm(format) + QStringLiteral(".mp3");
}

QString songFileExtension(const QString &ipodFileName)
{
    qsizetype nameStart = 0;
    for (QChar separator : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        nameStart = std::max(nameStart, ipodFileName.lastIndexOf(separator) + 1);
    const QString name = ipodFileName.mid(nameStart);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString playlistFolderName(const QString &title)
{
    QString name = title;
    removeInvalidChars(name, false);
    name = trimSpaces(name);
    // "." alone would name the chosen folder itself.
    if (name.isEmpty() || name == QLatin1String("."))
        return kTagMissing;
    return name;
}

QString folderForPlaylist(const QString &folder, const QString &playlistTitle)
{
    QString result = folder;
    return result.replace(kPlaylistNameTag, playlistFolderName(playlistTitle));
}

QString withTrailingSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

TransferCheck checkTransfer(const QString &folder, const QString &format, bool showingPlaylists)
{
    if (folder.isEmpty())
        return TransferCheck::NoFolder;
    for (QChar c : format) {
        if (QStringView(u"?/*:<>|").contains(c))
            return TransferCheck::InvalidCharacters;
    }
    // A Linux folder names its drive by being absolute.
    if (!QDir::isAbsolutePath(folder))
        return TransferCheck::NoDrive;
    if (exampleLine(folder, format).contains(QLatin1Char('%')))
        return TransferCheck::InvalidTag;
    if (folder.contains(kPlaylistNameTag) && !showingPlaylists)
        return TransferCheck::PlaylistTagInSongView;
    return TransferCheck::Ok;
}

QString transferCheckMessage(TransferCheck check)
{
    switch (check) {
    case TransferCheck::Ok: return {};
    case TransferCheck::NoFolder: return QStringLiteral("You must specify a folder to transfer to!");
    case TransferCheck::InvalidCharacters:
        return QStringLiteral("The song file name format contains invalid filename characters!");
    case TransferCheck::NoDrive:
        return QStringLiteral("You cant transfer files to a drive which doesn't exist on your computer!");
    case TransferCheck::InvalidTag:
        return QStringLiteral("You have used an invalid tag in the filename format.  Please use the key provided above.");
    case TransferCheck::PlaylistTagInSongView:
        return QStringLiteral("The (Playlist name) tag may only be used when extracting full playlists from the playlist screen.");
    }
    return {};
}
