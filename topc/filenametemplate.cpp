#include "topc/filenametemplate.h"

#include "database/clsSong.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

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

bool isControlCharacter(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

bool isOnlyDots(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('.'); });
}

// Pieces that are harmless alone can name the folder itself or its parent once joined (an artist
// "." before a title "..."): every folder level is a real name, so the path stays below the chosen
// folder. Empty levels are dropped; a level of dots alone, or an empty file name, is a missing tag.
QString confinedPath(const QString &joined)
{
    const QStringList parts = joined.split(QLatin1Char('/'));
    QStringList kept;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool fileName = i == parts.size() - 1;
        const QString &part = parts.at(i);
        if (isOnlyDots(part) || (fileName && part.isEmpty()))
            kept.append(kTagMissing);
        else if (!part.isEmpty())
            kept.append(part);
    }
    return kept.join(QLatin1Char('/'));
}

// Whether the template's own text names the folder itself or its parent somewhere ("..\%t").
bool literalTextClimbs(const QString &format)
{
    static const QRegularExpression kSeparators(QStringLiteral("[\\\\/]"));
    for (const QString &part : format.split(kSeparators)) {
        if (isOnlyDots(part.trimmed()))
            return true;
    }
    return false;
}

// `text` cut at a character boundary to at most `bytes` bytes of UTF-8, the file names' encoding.
QString cutToBytes(const QString &text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const char32_t code = text.at(end).isHighSurrogate() && end + 1 < text.size()
                                  ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1))
                                  : char32_t(text.at(end).unicode());
        const qsizetype units = code > 0xFFFF ? 2 : 1;
        const qsizetype size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (used + size > bytes)
            break;
        used += size;
        end += units;
    }
    return text.left(end);
}

qsizetype utf8Bytes(const QString &text) { return text.toUtf8().size(); }

}  // namespace

const QStringList &readyMadeTemplates()
{
    static const QStringList templates = {
        QStringLiteral("%n - %t"),         QStringLiteral("%a - %t"),        QStringLiteral("%a - %l - %t"),
        QStringLiteral("%a - %l/%n - %t"), QStringLiteral("%a/%l/%n - %t"), QStringLiteral("%g/%a/%l/%n - %t"),
    };
    return templates;
}

void removeInvalidChars(QString &text, bool isFolderPath)
{
    // Control characters make names that file systems refuse and texts that XML cannot hold.
    text.removeIf(isControlCharacter);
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
            // The template's backslash is a folder separator as "/" is.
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
    return confinedPath(trimSpaces(result));
}

QString fittedTargetName(const QString &relative, const QString &extension)
{
    QStringList parts = relative.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        parts[i] = cutToBytes(parts[i], kLongestNameBytes);
    QString &name = parts.last();
    const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    const qsizetype room = kLongestNameBytes - utf8Bytes(suffix);
    if (room > 0)
        name = cutToBytes(name, room) + suffix;
    else
        name = cutToBytes(name + suffix, kLongestNameBytes);
    return parts.join(QLatin1Char('/'));
}

bool liesInsideFolder(const QString &path, const QString &folder)
{
    const QString inner = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const QString outer = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    if (inner == outer)
        return true;
    return inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
}

QString templateExampleForm(const QString &format)
{
    QString example = format;
    example.replace(QLatin1Char('\\'), QLatin1Char('/'));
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
    if (name.isEmpty() || isOnlyDots(name))
        return kTagMissing;
    return cutToBytes(name, kLongestNameBytes);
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
        if (QStringView(u"?*:<>|").contains(c) || isControlCharacter(c))
            return TransferCheck::InvalidCharacters;
    }
    if (literalTextClimbs(format))
        return TransferCheck::InvalidCharacters;
    // A Linux folder names its drive by being absolute; the file system's root alone (what an
    // emptied box becomes when left) is no place to copy music to.
    if (!QDir::isAbsolutePath(folder) || QDir::cleanPath(folder) == QLatin1String("/"))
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
