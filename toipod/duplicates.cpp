#include "toipod/duplicates.h"

#include "database/clsITunesDB.h"
#include "platform/ipodpath.h"
#include "platform/songfiles.h"
#include "toipod/copytoipodrun.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace {

constexpr qint64 kHeadBytes = 64 * 1024;
constexpr qint32 kLengthTolerance = 2;  // seconds

QString tagKey(const QString &title, const QString &artist, const QString &album)
{
    // A separator no tag holds keeps "ab"+"c" apart from "a"+"bc".
    const QChar separator(0x1F);
    return title.trimmed().toCaseFolded() + separator + artist.trimmed().toCaseFolded() + separator
           + album.trimmed().toCaseFolded();
}

}  // namespace

DuplicateFinder::DuplicateFinder(clsITunesDB &db) : m_root(db.ipodRoot())
{
    m_byTags.reserve(db.nbrIPodSongs);
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
        const clsSong &song = db.getSong(i);
        m_byTags[tagKey(song.Title, song.Artist, song.Album)].append({song.length, true});
        if (song.sizeBytes > 0)
            m_unreadIPodFilesBySize[song.sizeBytes].append(song.filename);
    }
}

DuplicateOf DuplicateFinder::check(const NewSong &song)
{
    bool onIPod = false;
    bool inList = false;
    QList<Known> &sameTags = m_byTags[tagKey(song.title, song.artist, song.album)];
    for (const Known &known : std::as_const(sameTags)) {
        if (std::abs(known.length - song.length) <= kLengthTolerance)
            (known.onIPod ? onIPod : inList) = true;
    }
    sameTags.append({song.length, false});

    if (!onIPod && song.size > 0) {
        // The iPod's files of this size are read now, once.
        for (const QString &location : m_unreadIPodFilesBySize.take(song.size)) {
            const std::optional<QString> real = platform::resolveIPodPath(m_root, location);
            // A song file reached through a link is not looked at.
            if (!real || !platform::linkOnTheWay(m_root, *real).isEmpty() || QFileInfo(*real).isSymLink())
                continue;
            const QByteArray key = contentKey(song.size, *real);
            if (!key.isEmpty())
                m_byContent.insert(key, true);
        }
        const QByteArray key = contentKey(song.size, song.path);
        if (!key.isEmpty()) {
            const auto seen = m_byContent.constFind(key);
            if (seen == m_byContent.constEnd())
                m_byContent.insert(key, false);
            else
                (seen.value() ? onIPod : inList) = true;
        }
    }
    return onIPod ? DuplicateOf::OnIPod : inList ? DuplicateOf::InList : DuplicateOf::None;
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

QByteArray DuplicateFinder::contentKey(qint64 size, const QString &realPath)
{
    QFile file(realPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash digest(QCryptographicHash::Sha1);
    digest.addData(file.read(kHeadBytes));
    return QByteArray::number(size) + ':' + digest.result();
}
