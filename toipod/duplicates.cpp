#include "toipod/duplicates.h"

#include "database/clsITunesDB.h"
#include "platform/ipodpath.h"
#include "platform/songfiles.h"
#include "toipod/copytoipodrun.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr qint64 kHeadBytes = 64 * 1024;
constexpr qint32 kLengthTolerance = 2;  // seconds

// FNV-1a over the text's characters, case folded, without its surrounding spaces; no copy made.
void hashText(quint64 &hash, const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].isSpace())
        ++from;
    while (to > from && text[to - 1].isSpace())
        --to;
    for (qsizetype i = from; i < to; ++i) {
        hash ^= text[i].toCaseFolded().unicode();
        hash *= 0x100000001b3ULL;
    }
    // A separator keeps "ab"+"c" apart from "a"+"bc".
    hash ^= 0x1F;
    hash *= 0x100000001b3ULL;
}

quint64 tagHash(const QString &title, const QString &artist, const QString &album)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    hashText(hash, title);
    hashText(hash, artist);
    hashText(hash, album);
    return hash;
}

bool sameText(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

DuplicateFinder::DuplicateFinder(clsITunesDB &db) : m_db(db), m_root(db.ipodRoot())
{
    m_ipodTags.reserve(static_cast<size_t>(db.nbrIPodSongs));
    m_ipodSizes.reserve(static_cast<size_t>(db.nbrIPodSongs));
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
        const clsSong &song = db.getSong(i);
        m_ipodTags.push_back({tagHash(song.Title, song.Artist, song.Album), song.length, i});
        if (song.filesize > 0)
            m_ipodSizes.emplace_back(song.filesize, i);
    }
    std::sort(m_ipodTags.begin(), m_ipodTags.end(), [](const TagEntry &a, const TagEntry &b) { return a.hash < b.hash; });
    std::sort(m_ipodSizes.begin(), m_ipodSizes.end());
}

DuplicateOf DuplicateFinder::check(const NewSong &song)
{
    bool onIPod = false;
    bool inList = false;
    const quint64 hash = tagHash(song.title, song.artist, song.album);
    onIPod = iPodHasSameTags(hash, song);
    QList<ListEntry> &sameHash = m_listTags[hash];
    for (const ListEntry &entry : std::as_const(sameHash)) {
        if (std::abs(entry.length - song.length) <= kLengthTolerance && sameText(entry.title, song.title)
            && sameText(entry.artist, song.artist) && sameText(entry.album, song.album))
            inList = true;
    }
    sameHash.append({song.length, song.title, song.artist, song.album});

    if (!onIPod && song.size > 0) {
        const auto ipodSame = std::lower_bound(m_ipodSizes.begin(), m_ipodSizes.end(), std::pair<qint64, qint32>(song.size, -1));
        const bool ipodHasSize = ipodSame != m_ipodSizes.end() && ipodSame->first == song.size;
        const auto listSame = m_listSizes.find(song.size);
        const bool listHasSize = listSame != m_listSizes.end();
        // The first 64 KB are read only when another song has this size.
        if (ipodHasSize || listHasSize) {
            if (ipodHasSize)
                readIPodFilesOfSize(song.size);
            if (listHasSize && !listSame.value().isEmpty()) {
                // The first song of this size was not read when it came; it is now.
                const std::pair<qint64, size_t> first = contentKey(song.size, listSame.value());
                if (first.first != 0 && !m_byContent.contains(first))
                    m_byContent.insert(first, false);
                listSame.value().clear();
            }
            const std::pair<qint64, size_t> key = contentKey(song.size, song.path);
            if (key.first != 0) {
                const auto seen = m_byContent.constFind(key);
                if (seen == m_byContent.constEnd())
                    m_byContent.insert(key, false);
                else
                    (seen.value() ? onIPod : inList) = true;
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
    auto it = std::lower_bound(m_ipodTags.begin(), m_ipodTags.end(), hash,
                               [](const TagEntry &entry, quint64 value) { return entry.hash < value; });
    for (; it != m_ipodTags.end() && it->hash == hash; ++it) {
        if (std::abs(it->length - song.length) > kLengthTolerance)
            continue;
        const clsSong &known = m_db.getSong(it->song);
        if (sameText(known.Title, song.title) && sameText(known.Artist, song.artist) && sameText(known.Album, song.album))
            return true;
    }
    return false;
}

void DuplicateFinder::readIPodFilesOfSize(qint64 size)
{
    if (m_ipodSizesRead.contains(size))
        return;
    m_ipodSizesRead.insert(size, true);
    for (auto it = std::lower_bound(m_ipodSizes.begin(), m_ipodSizes.end(), std::pair<qint64, qint32>(size, -1));
         it != m_ipodSizes.end() && it->first == size; ++it) {
        const std::optional<QString> real = platform::resolveIPodPath(m_root, m_db.getSong(it->second).filename);
        // A song file reached through a link is not looked at.
        if (!real || !platform::linkOnTheWay(m_root, *real).isEmpty() || QFileInfo(*real).isSymLink())
            continue;
        const std::pair<qint64, size_t> key = contentKey(size, *real);
        if (key.first != 0)
            m_byContent.insert(key, true);
    }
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

std::pair<qint64, size_t> DuplicateFinder::contentKey(qint64 size, const QString &realPath)
{
    QFile file(realPath);
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0};
    const QByteArray head = file.read(kHeadBytes);
    return {size, qHashBits(head.constData(), static_cast<size_t>(head.size()), 0x7a72)};
}
