#include "toipod/duplicates.h"

#include "database/clsITunesDB.h"
#include "platform/ipodpath.h"
#include "platform/songfiles.h"
#include "toipod/copytoipodrun.h"
#include "toipod/filehead.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr qint32 kLengthTolerance = 2;  // seconds
// Heads that differ mostly differ here already (tags come first), so only heads that start alike
// are hashed whole.
constexpr qsizetype kStartBytes = 4 * 1024;

void mix(quint64 &hash, quint64 value)
{
    hash = (hash ^ value) * 0x9E3779B97F4A7C15ULL;
    hash ^= hash >> 32;
}

// Folds four ASCII UTF-16 units at once to lower case: 0x20 is added to each of 'A' to 'Z'.
quint64 foldAsciiFour(quint64 four)
{
    constexpr quint64 lanes = 0x0001000100010001ULL;
    const quint64 atLeastA = four + (0x80 - 'A') * lanes;
    const quint64 pastZ = four + (0x80 - 'Z' - 1) * lanes;
    return four + (((atLeastA & ~pastZ) & (0x80 * lanes)) >> 2);
}

// Hashes the text's characters, case folded, without its surrounding spaces; no copy made. Four
// characters go in at a time, ASCII folded without a table: fifty thousand songs' texts pass here.
void hashText(quint64 &hash, const QString &text)
{
    const QChar *from = text.constData();
    const QChar *to = from + text.size();
    while (from < to && from->isSpace())
        ++from;
    while (to > from && to[-1].isSpace())
        --to;
    // Four units to a word, folded alike whichever way, so that texts equal but for case hash alike.
    const auto foldedFour = [](const QChar *c, qsizetype count) {
        quint64 four = 0;
        if (count == 4) {
            std::memcpy(&four, c, sizeof four);
            if ((four & 0xFF80FF80FF80FF80ULL) == 0)
                return foldAsciiFour(four);
        }
        four = 0;
        for (qsizetype k = count - 1; k >= 0; --k)
            four = (four << 16) | c[k].toCaseFolded().unicode();
        return four;
    };
    for (const QChar *c = from; c < to; c += 4)
        mix(hash, foldedFour(c, std::min<qsizetype>(4, to - c)));
    // The length tells apart texts whose last four pack alike ("a" and "a" with a NUL after it).
    mix(hash, static_cast<quint64>(to - from));
}

// The key songs are found by: their title's hash. Artist and album are compared only among songs
// of the same title, which keeps the index of a large iPod quick to build.
quint64 titleKey(const QString &title)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    hashText(hash, title);
    return hash;
}

bool sameText(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

DuplicateFinder::DuplicateFinder(clsITunesDB &db)
    : m_db(db), m_root(db.ipodRoot()), m_ipodTags(db.nbrIPodSongs), m_ipodSizes(db.nbrIPodSongs)
{
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
        const clsSong &song = db.getSong(i);
        m_ipodTags.add(titleKey(song.Title), i);
        if (song.filesize > 0)
            m_ipodSizes.add(static_cast<quint64>(song.filesize), i);
    }
}

DuplicateOf DuplicateFinder::check(const NewSong &song, const QByteArray &head)
{
    bool onIPod = false;
    bool inList = false;
    const quint64 hash = titleKey(song.title);
    onIPod = iPodHasSameTags(hash, song);
    QList<ListEntry> &sameHash = m_listTags[hash];
    for (const ListEntry &entry : std::as_const(sameHash)) {
        if (std::abs(entry.length - song.length) <= kLengthTolerance && sameText(entry.title, song.title)
            && sameText(entry.artist, song.artist) && sameText(entry.album, song.album))
            inList = true;
    }
    sameHash.append({song.length, song.title, song.artist, song.album});

    if (!onIPod && song.size > 0) {
        const bool ipodHasSize = m_ipodSizes.contains(static_cast<quint64>(song.size));
        const auto listSame = m_listSizes.find(song.size);
        const bool listHasSize = listSame != m_listSizes.end();
        // A file's head is looked at only when another song has its size.
        if (ipodHasSize || listHasSize) {
            if (ipodHasSize)
                readIPodFilesOfSize(song.size);
            if (listHasSize && !listSame.value().isEmpty()) {
                // The first song of this size was not read when it came; it is now.
                const QByteArray firstHead = readHead(song.size, std::exchange(listSame.value(), QString()));
                if (!firstHead.isEmpty())
                    rememberContent(song.size, firstHead, false);
            }
            const bool headGiven = head.size() == filehead::lengthFor(song.size);
            const QByteArray own = headGiven ? head : readHead(song.size, song.path);
            if (!own.isEmpty()) {
                const ContentKey start = startKey(song.size, own);
                if (!m_byStart.contains(start)) {
                    // No other head starts alike: a head the reader kept is hashed whole when one
                    // does; one just read from the disk is hashed now rather than read again then.
                    if (headGiven)
                        m_byStart.insert(start, song.path);
                    else
                        rememberContent(song.size, own, false);
                } else {
                    settle(start);
                    const ContentKey key = contentKey(song.size, own);
                    const auto seen = m_byContent.constFind(key);
                    if (seen == m_byContent.constEnd())
                        m_byContent.insert(key, false);
                    else
                        (seen.value() ? onIPod : inList) = true;
                }
            }
            if (!listHasSize)
                m_listSizes.insert(song.size, QString());
        } else {
            m_listSizes.insert(song.size, song.path);
        }
    }
    return onIPod ? DuplicateOf::OnIPod : inList ? DuplicateOf::InList : DuplicateOf::None;
}

bool DuplicateFinder::iPodHasSameTags(quint64 hash, const NewSong &song) const
{
    return m_ipodTags.anyOf(hash, [this, &song](qint32 index) {
        const clsSong &known = m_db.getSong(index);
        return std::abs(known.length - song.length) <= kLengthTolerance && sameText(known.Title, song.title)
               && sameText(known.Artist, song.artist) && sameText(known.Album, song.album);
    });
}

void DuplicateFinder::readIPodFilesOfSize(qint64 size)
{
    if (m_ipodSizesRead.contains(size))
        return;
    m_ipodSizesRead.insert(size);
    m_ipodSizes.anyOf(static_cast<quint64>(size), [this, size](qint32 index) {
        const std::optional<QString> real = platform::resolveIPodPath(m_root, m_db.getSong(index).filename);
        // A song file reached through a link is not looked at.
        if (!real || !platform::linkOnTheWay(m_root, *real).isEmpty() || QFileInfo(*real).isSymLink())
            return false;
        const QByteArray head = readHead(size, *real);
        if (!head.isEmpty())
            rememberContent(size, head, true);
        return false;
    });
}

void DuplicateFinder::rememberContent(qint64 size, const QByteArray &head, bool onIPod)
{
    const ContentKey start = startKey(size, head);
    settle(start);
    m_byStart.insert(start, QString());
    const ContentKey key = contentKey(size, head);
    if (onIPod || !m_byContent.contains(key))
        m_byContent.insert(key, onIPod);
}

void DuplicateFinder::settle(const ContentKey &start)
{
    const auto waiting = m_byStart.find(start);
    if (waiting == m_byStart.end() || waiting.value().isEmpty())
        return;
    const QString path = std::exchange(waiting.value(), QString());
    const QByteArray head = readHead(start.first, path);
    if (head.isEmpty() || startKey(start.first, head) != start)
        return;
    const ContentKey key = contentKey(start.first, head);
    if (!m_byContent.contains(key))
        m_byContent.insert(key, false);
}

QString DuplicateFinder::describe(DuplicateOf kind)
{
    switch (kind) {
    case DuplicateOf::OnIPod: return QStringLiteral("already on the iPod");
    case DuplicateOf::InList: return QStringLiteral("already in the list");
    case DuplicateOf::None: break;
    }
    return {};
}

DuplicateFinder::ContentKey DuplicateFinder::startKey(qint64 size, const QByteArray &head)
{
    return {size, filehead::hash(head.first(std::min<qsizetype>(head.size(), kStartBytes)))};
}

DuplicateFinder::ContentKey DuplicateFinder::contentKey(qint64 size, const QByteArray &head)
{
    return {size, filehead::hash(head)};
}

QByteArray DuplicateFinder::readHead(qint64 size, const QString &realPath)
{
    QFile file(realPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const QByteArray head = file.read(filehead::lengthFor(size));
    return head.size() == filehead::lengthFor(size) ? head : QByteArray();
}
