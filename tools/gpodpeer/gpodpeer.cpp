// glib's headers come first: Qt's keyword macros must not meet them (the target also sets
// QT_NO_KEYWORDS).
#include <gpod/itdb.h>

#include "tools/gpodpeer/gpodpeer.h"

#include "tools/dbbuilder/dbbuilder.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

namespace gpodpeer {

namespace {

// Lets unique_ptr release the database with itdb_free on every return path, including the early
// `return fail(...)` exits in writeWith and addFile.
struct ItdbDeleter {
    void operator()(Itdb_iTunesDB *itdb) const { itdb_free(itdb); }
};
using ItdbPtr = std::unique_ptr<Itdb_iTunesDB, ItdbDeleter>;

// Empty text becomes a null field rather than an empty glib string; any other text is copied as
// UTF-8 with g_strdup, so the track keeps its own copy after the temporary QByteArray is gone.
gchar *duplicate(const QString &text) { return text.isEmpty() ? nullptr : g_strdup(text.toUtf8().constData()); }

// A null field becomes a null QString, so an absent text and an empty one both read back as
// isEmpty().
QString fromGlib(const gchar *text) { return text ? QString::fromUtf8(text) : QString(); }

// Always returns false so callers can write `return fail(...)`; with a null `error` the message is
// dropped.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Takes ownership of gerror: the message is copied out before g_error_free, and a null error
// yields a fixed text.
QString takeMessage(GError *gerror)
{
    const QString message = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("unknown libgpod failure");
    if (gerror)
        g_error_free(gerror);
    return message;
}

// The song's id is not copied because libgpod numbers tracks itself when it writes. transferred is
// TRUE so the file counts as already present at ipod_path; addFile turns it off for a file that
// must still be copied.
Itdb_Track *newTrack(const PeerSong &song)
{
    Itdb_Track *track = itdb_track_new();
    track->title = duplicate(song.title);
    track->artist = duplicate(song.artist);
    track->album = duplicate(song.album);
    track->genre = duplicate(song.genre);
    track->comment = duplicate(song.comment);
    track->filetype = duplicate(song.filetype);
    track->ipod_path = duplicate(song.ipodPath);
    track->size = song.sizeBytes;
    track->tracklen = song.lengthMs;
    track->track_nr = song.trackNr;
    track->rating = song.rating;
    track->bitrate = song.bitrate;
    track->mediatype = ITDB_MEDIATYPE_AUDIO;
    track->transferred = TRUE;
    return track;
}

// Copies the read-only decoder and link fields too, so tests can compare what libgpod read or
// filled in.
PeerSong peerSong(const Itdb_Track *track)
{
    PeerSong song;
    song.id = track->id;
    song.title = fromGlib(track->title);
    song.artist = fromGlib(track->artist);
    song.album = fromGlib(track->album);
    song.genre = fromGlib(track->genre);
    song.comment = fromGlib(track->comment);
    song.filetype = fromGlib(track->filetype);
    song.ipodPath = fromGlib(track->ipod_path);
    song.sizeBytes = track->size;
    song.lengthMs = track->tracklen;
    song.trackNr = track->track_nr;
    song.rating = track->rating;
    song.playCount = track->playcount;
    song.bitrate = track->bitrate;
    song.sampleRate = track->samplerate;
    song.sampleRate2 = track->samplerate2;
    song.dbid = track->dbid;
    song.filetypeMarker = track->filetype_marker;
    song.type1 = track->type1;
    song.type2 = track->type2;
    song.unk126 = track->unk126;
    song.unk144 = track->unk144;
    song.timeAdded = static_cast<qint64>(track->time_added);
    return song;
}

// One id per list node in playlist order, so a song listed twice appears twice.
QList<quint32> memberIds(const Itdb_Playlist *playlist)
{
    QList<quint32> ids;
    for (GList *member = playlist->members; member; member = member->next)
        ids.append(static_cast<const Itdb_Track *>(member->data)->id);
    return ids;
}

// A path that is not a folder is taken as the database file itself. For a folder, a null result
// from itdb_get_itunesdb_path falls back to the usual path, so the later parse reports a read
// error naming that path; g_free accepts null.
QString databasePathOf(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return path;
    // libgpod resolves the folder names without regard to case, as on the iPod.
    gchar *resolved = itdb_get_itunesdb_path(QFile::encodeName(path).constData());
    const QString result = resolved ? QFile::decodeName(resolved) : path + QStringLiteral("/iPod_Control/iTunes/iTunesDB");
    g_free(resolved);
    return result;
}

// Returns null with `error` set when libgpod refuses the file; takeMessage consumes the GError.
ItdbPtr parseFile(const QString &dbPath, QString *error)
{
    GError *gerror = nullptr;
    ItdbPtr itdb(itdb_parse_file(QFile::encodeName(dbPath).constData(), &gerror));
    if (!itdb)
        fail(error, QStringLiteral("libgpod cannot read %1: %2").arg(dbPath, takeMessage(gerror)));
    return itdb;
}

// libgpod also reads the On-The-Go file that lies beside a database and adds it as a playlist;
// a copy of the database alone in a fresh folder gives just the database's own playlists.
ItdbPtr parseDatabaseOnly(const QString &dbPath, QString *error)
{
    // The temporary folder and its copy are deleted when `alone` goes out of scope, after
    // parseFile has returned.
    QTemporaryDir alone;
    const QString copy = alone.filePath(QStringLiteral("iTunesDB"));
    if (!alone.isValid() || !QFile::copy(dbPath, copy)) {
        fail(error, QStringLiteral("cannot read %1").arg(dbPath));
        return nullptr;
    }
    return parseFile(copy, error);
}

}  // namespace

namespace {

// Validation of playlists runs before any libgpod object exists, then the database is built in a
// fixed order: master, all tracks, then the other playlists. asDevice sets the mount point so
// libgpod finds the device files under ipodRoot.
bool writeWith(const QString &ipodRoot, PeerDatabase &db, const QList<quint32> &onTheGoPositions, bool asDevice,
               QString *error)
{
    const QString folder = ipodRoot + QStringLiteral("/iPod_Control/iTunes");
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("cannot create %1").arg(folder));

    // If several playlists are marked master, the last one's name is used.
    QString masterName = QStringLiteral("iPod");
    int podcastPlaylists = 0;
    for (const PeerPlaylist &playlist : db.playlists) {
        if (playlist.master) {
            masterName = playlist.name;
            continue;
        }
        podcastPlaylists += playlist.podcast ? 1 : 0;
        // Every index is checked here so tracks.at() below cannot go out of range; with 3 songs,
        // index 3 fails with "names song index 3 of 3".
        for (quint32 index : playlist.songIds) {
            if (index >= static_cast<quint32>(db.songs.size()))
                return fail(error, QStringLiteral("playlist \"%1\" names song index %2 of %3")
                                       .arg(playlist.name)
                                       .arg(index)
                                       .arg(db.songs.size()));
        }
    }
    if (podcastPlaylists > 1)
        return fail(error, QStringLiteral("more than one podcast playlist"));

    // The master is added first to the empty list, so position -1 makes it the first playlist.
    ItdbPtr itdb(itdb_new());
    if (asDevice)
        itdb_set_mountpoint(itdb.get(), QFile::encodeName(ipodRoot).constData());
    Itdb_Playlist *masterPlaylist = itdb_playlist_new(masterName.toUtf8().constData(), FALSE);
    itdb_playlist_set_mpl(masterPlaylist);
    itdb_playlist_add(itdb.get(), masterPlaylist, -1);

    QList<Itdb_Track *> tracks;
    // Each track goes into the database and the master in song order, and `tracks` keeps them so
    // songIds index i means tracks[i].
    for (const PeerSong &song : std::as_const(db.songs)) {
        Itdb_Track *track = newTrack(song);
        itdb_track_add(itdb.get(), track, -1);
        itdb_playlist_add_track(masterPlaylist, track, -1);
        tracks.append(track);
    }
    QList<Itdb_Playlist *> playlists;
    // `playlists` matches db.playlists entry for entry, the master included, so the copy-back
    // after writing can pair them by position.
    for (const PeerPlaylist &peer : std::as_const(db.playlists)) {
        if (peer.master) {
            playlists.append(masterPlaylist);
            continue;
        }
        Itdb_Playlist *playlist = itdb_playlist_new(peer.name.toUtf8().constData(), FALSE);
        if (peer.podcast)
            itdb_playlist_set_podcasts(playlist);
        itdb_playlist_add(itdb.get(), playlist, -1);
        // A repeated index adds the same track twice, as the playlist lists it.
        for (quint32 index : peer.songIds)
            itdb_playlist_add_track(playlist, tracks.at(static_cast<int>(index)), -1);
        playlists.append(playlist);
    }

    const QString dbPath = folder + QStringLiteral("/iTunesDB");
    GError *gerror = nullptr;
    if (!itdb_write_file(itdb.get(), QFile::encodeName(dbPath).constData(), &gerror))
        return fail(error, QStringLiteral("libgpod cannot write %1: %2").arg(dbPath, takeMessage(gerror)));

    // The ids exist only after itdb_write_file has numbered the tracks, so they are copied back
    // here; songIds switch from indexes to ids, and a master entry receives every song's id, not
    // the indexes it held.
    for (int i = 0; i < tracks.size(); ++i)
        db.songs[i].id = tracks.at(i)->id;
    for (int i = 0; i < playlists.size(); ++i)
        db.playlists[i].songIds = memberIds(playlists.at(i));

    // The On-The-Go file is written only after the database succeeded; a failure here returns
    // false with the database already on disk.
    if (!onTheGoPositions.isEmpty()) {
        QFile otg(folder + QStringLiteral("/OTGPlaylistInfo"));
        if (!otg.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(error, QStringLiteral("cannot write %1").arg(otg.fileName()));
        const QByteArray bytes = dbbuilder::buildOnTheGo(onTheGoPositions);
        if (otg.write(bytes) != bytes.size())
            return fail(error, QStringLiteral("cannot write %1").arg(otg.fileName()));
    }
    return true;
}

}  // namespace

bool writeDatabase(const QString &ipodRoot, PeerDatabase &db, const QList<quint32> &onTheGoPositions, QString *error)
{
    return writeWith(ipodRoot, db, onTheGoPositions, false, error);
}

// No On-The-Go file is written in this mode; only the mount point differs from writeDatabase.
bool writeDatabaseForDevice(const QString &ipodRoot, PeerDatabase &db, QString *error)
{
    return writeWith(ipodRoot, db, {}, true, error);
}

// Tracks come back in file order, and playlists in libgpod's order with the master first;
// membership is reported as song ids.
std::optional<PeerDatabase> readDatabase(const QString &path, QString *error)
{
    ItdbPtr itdb = parseDatabaseOnly(databasePathOf(path), error);
    if (!itdb)
        return std::nullopt;
    PeerDatabase db;
    for (GList *node = itdb->tracks; node; node = node->next)
        db.songs.append(peerSong(static_cast<const Itdb_Track *>(node->data)));
    for (GList *node = itdb->playlists; node; node = node->next) {
        auto *playlist = static_cast<Itdb_Playlist *>(node->data);
        PeerPlaylist peer;
        peer.name = fromGlib(playlist->name);
        peer.master = itdb_playlist_is_mpl(playlist);
        peer.podcast = itdb_playlist_is_podcasts(playlist);
        peer.songIds = memberIds(playlist);
        db.playlists.append(peer);
    }
    return db;
}

// Song ids are turned back into indexes before `change` runs; an id not among the songs is
// dropped. With songs 52, 53, 54, a playlist [54, 52, 99] becomes [2, 0]. If two songs share an
// id, insert keeps the later index.
bool rewriteDatabase(const QString &ipodRoot, const QString &targetRoot,
                     const std::function<void(PeerDatabase &)> &change, QString *error)
{
    std::optional<PeerDatabase> db = readDatabase(ipodRoot, error);
    if (!db)
        return false;
    QHash<quint32, quint32> indexOfId;
    for (int i = 0; i < db->songs.size(); ++i)
        indexOfId.insert(db->songs[i].id, static_cast<quint32>(i));
    for (PeerPlaylist &playlist : db->playlists) {
        QList<quint32> indexes;
        for (quint32 id : std::as_const(playlist.songIds)) {
            if (indexOfId.contains(id))
                indexes.append(indexOfId.value(id));
        }
        playlist.songIds = indexes;
    }
    change(*db);
    return writeDatabase(targetRoot, *db, {}, error);
}

// `index` must be a valid position for removeAt. With index 2, entries [0, 2, 3, 2, 5] become [0,
// 2, 4]: both 2s go, later ones shift down by one.
void removeSong(PeerDatabase &db, int index)
{
    db.songs.removeAt(index);
    for (PeerPlaylist &playlist : db.playlists) {
        QList<quint32> kept;
        for (quint32 entry : std::as_const(playlist.songIds)) {
            if (entry != static_cast<quint32>(index))
                kept.append(entry > static_cast<quint32>(index) ? entry - 1 : entry);
        }
        playlist.songIds = kept;
    }
}

// itdb_parse reads the whole iPod root rather than the file alone; only the tracks are copied out.
std::optional<PeerDatabase> readIPod(const QString &ipodRoot, QString *error)
{
    GError *gerror = nullptr;
    ItdbPtr whole(itdb_parse(QFile::encodeName(ipodRoot).constData(), &gerror));
    if (!whole) {
        fail(error, QStringLiteral("libgpod cannot read the iPod at %1: %2").arg(ipodRoot, takeMessage(gerror)));
        return std::nullopt;
    }
    PeerDatabase db;
    for (GList *node = whole->tracks; node; node = node->next)
        db.songs.append(peerSong(static_cast<const Itdb_Track *>(node->data)));
    return db;
}

// Both parses must succeed. If the database alone has 3 playlists and the whole iPod 4, the fourth
// (position 3) is the On-The-Go list; with no extra playlist g_list_nth gives null and the result
// is an empty list.
std::optional<QList<quint32>> readOnTheGo(const QString &ipodRoot, QString *error)
{
    // libgpod appends the On-The-Go list behind the database's own playlists when it reads a
    // whole iPod; reading the database file alone tells how many those are.
    ItdbPtr fileOnly = parseDatabaseOnly(databasePathOf(ipodRoot), error);
    if (!fileOnly)
        return std::nullopt;
    GError *gerror = nullptr;
    ItdbPtr whole(itdb_parse(QFile::encodeName(ipodRoot).constData(), &gerror));
    if (!whole) {
        fail(error, QStringLiteral("libgpod cannot read the iPod at %1: %2").arg(ipodRoot, takeMessage(gerror)));
        return std::nullopt;
    }
    const guint ownPlaylists = g_list_length(fileOnly->playlists);
    GList *extra = g_list_nth(whole->playlists, ownPlaylists);
    if (!extra)
        return QList<quint32>();
    return memberIds(static_cast<const Itdb_Playlist *>(extra->data));
}

PeerDatabase makeVariedDatabase(int songCount, quint32 seed)
{
    // A generator seeded with `seed` makes the same songCount and seed give the same database on
    // every run.
    QRandomGenerator random(seed);
    const QStringList titles = {
        QStringLiteral("Café del Mar"),
        QStringLiteral("Über den Wolken"),
        QStringLiteral("日本語の歌"),
        QStringLiteral("Night Drive 🚗🌙"),
        QStringLiteral("Plain Title"),
        QStringLiteral("Smörgåsbord"),
        QStringLiteral("Ça plane pour moi"),
        QStringLiteral("Песня"),
    };
    const QStringList artists = {
        QStringLiteral("Zoë Keating"), QStringLiteral("Sigur Rós"), QStringLiteral("坂本龍一"),
        QStringLiteral("The Band"),    QStringLiteral("Mötley Crüe"), QString(),
    };
    const QStringList albums = {QStringLiteral("Into the Trees"), QStringLiteral("Ágætis byrjun"),
                                QStringLiteral("音楽図鑑"), QStringLiteral("Greatest Hits"), QString()};
    const QStringList genres = {QStringLiteral("Rock"), QStringLiteral("Jazz"), QStringLiteral("Électronique"),
                                QStringLiteral("Classical"), QString()};
    const QStringList comments = {QString(), QString(), QStringLiteral("Live 🎤"), QStringLiteral("Remastered 2009")};
    const QStringList filetypes = {QStringLiteral("MPEG audio file"), QStringLiteral("MPEG audio file"),
                                   QStringLiteral("MP3-File")};

    // bounded(size) gives 0..size-1, so every entry of a list can be picked; the repeated entries
    // make some values likelier.
    auto pick = [&random](const QStringList &list) { return list.at(static_cast<int>(random.bounded(list.size()))); };

    PeerDatabase db;
    for (int i = 0; i < songCount; ++i) {
        PeerSong song;
        song.title = pick(titles) + QStringLiteral(" %1").arg(i + 1);
        // The long title is set after the empty one, so when both rules match, the long title
        // wins; i = 5 gets an empty title, i = 7 a long one.
        if (i % 17 == 5)
            song.title = QString();
        if (i % 23 == 7)
            song.title = QStringLiteral("A very long title that goes on ").repeated(8) + QString::number(i + 1);
        song.artist = pick(artists);
        song.album = pick(albums);
        song.genre = pick(genres);
        song.comment = pick(comments);
        song.filetype = pick(filetypes);
        // Four characters from the song's number (7919 is coprime with 36^4, so names do not repeat).
        const quint32 code = (static_cast<quint32>(i) * 7919u + seed) % (36u * 36u * 36u * 36u);
        // The code is written in base 36, zero-padded to four digits and upper-cased: with seed 0,
        // i = 0 gives "0000" and i = 1 gives 7919 = 6·1296 + 3·36 + 35, "063Z".
        const QString name = QStringLiteral("%1").arg(code, 4, 36, QLatin1Char('0')).toUpper();
        // Folder number is i % 20 in two digits, so i = 23 lands in F03.
        song.ipodPath = QStringLiteral(":iPod_Control:Music:F%1:%2.mp3").arg(i % 20, 2, 10, QLatin1Char('0')).arg(name);
        // Sizes fall in 500000..9499999 bytes, lengths in 1000..600999 ms and track numbers in
        // 0..20.
        song.sizeBytes = 500000u + random.bounded(9000000u);
        song.lengthMs = static_cast<qint32>(1000u + random.bounded(600000u));
        song.trackNr = static_cast<qint32>(random.bounded(21u));
        // Ratings cycle 0, 20, 40, 60, 80, 100 as i runs through each six songs.
        song.rating = static_cast<quint32>(i % 6) * 20u;
        song.bitrate = (i % 3 == 0) ? 192 : 128;
        db.songs.append(song);
    }

    // Indexes at or beyond songCount are left out so small databases still get valid playlists:
    // with 5 songs Road Trip becomes [4, 1, 4, 2], keeping the duplicate 4.
    auto indexes = [songCount](std::initializer_list<int> wanted) {
        QList<quint32> result;
        for (int index : wanted) {
            if (index < songCount)
                result.append(static_cast<quint32>(index));
        }
        return result;
    };
    // Aggregate order is name, podcast, master, songIds; this playlist takes every third song from
    // index 0.
    PeerPlaylist favourites{QStringLiteral("Favourites ★"), false, false, {}};
    for (int i = 0; i < songCount; i += 3)
        favourites.songIds.append(static_cast<quint32>(i));
    PeerPlaylist roadTrip{QStringLiteral("Road Trip"), false, false, indexes({4, 1, 4, 9, 2})};
    PeerPlaylist empty{QStringLiteral("Empty"), false, false, {}};
    PeerPlaylist mixed{QStringLiteral("Jazz & Blues – Été"), false, false, {}};
    // Walks back from the last song in steps of 5, keeping at most 12 entries; with 12 songs it
    // holds 11, 6, 1.
    for (int i = songCount - 1; i >= 0 && mixed.songIds.size() < 12; i -= 5)
        mixed.songIds.append(static_cast<quint32>(i));
    PeerPlaylist podcasts{QStringLiteral("Podcasts"), true, false, indexes({0, 5, 6})};
    // No entry is marked master, so writeDatabase names the master "iPod".
    db.playlists = {favourites, roadTrip, empty, mixed, podcasts};
    return db;
}

}  // namespace gpodpeer

namespace gpodpeer {

bool addFile(const QString &ipodRoot, const QString &file, const PeerSong &song, QString *error)
{
    // libgpod spreads the files over the music folders that exist.
    for (int f = 0; f < 20; ++f) {
        const QString folder = ipodRoot + QStringLiteral("/iPod_Control/Music/F%1").arg(f, 2, 10, QLatin1Char('0'));
        if (!QDir().mkpath(folder))
            return fail(error, QStringLiteral("cannot create %1").arg(folder));
    }
    if (!QDir().mkpath(ipodRoot + QStringLiteral("/iPod_Control/iTunes")))
        return fail(error, QStringLiteral("cannot create the iTunes folder below %1").arg(ipodRoot));
    // The database starts empty, so the written file holds only this one song and its master
    // playlist.
    ItdbPtr itdb(itdb_new());
    itdb_set_mountpoint(itdb.get(), QFile::encodeName(ipodRoot).constData());
    Itdb_Playlist *master = itdb_playlist_new("iPod", FALSE);
    itdb_playlist_set_mpl(master);
    itdb_playlist_add(itdb.get(), master, -1);
    // ipodPath is cleared so the location is not taken from the caller, and transferred is FALSE
    // so itdb_cp_track_to_ipod copies the file.
    PeerSong tags = song;
    tags.ipodPath.clear();
    Itdb_Track *track = newTrack(tags);
    track->transferred = FALSE;
    // libgpod's field is 16 bits wide, so sampleRate is narrowed to guint16 here.
    track->samplerate = static_cast<guint16>(song.sampleRate);
    itdb_track_add(itdb.get(), track, -1);
    itdb_playlist_add_track(master, track, -1);
    GError *gerror = nullptr;
    // The copy runs before the write so the track carries its new location when the database is
    // saved; itdb_write stores it below the mount point set above.
    if (!itdb_cp_track_to_ipod(track, QFile::encodeName(file).constData(), &gerror))
        return fail(error, QStringLiteral("libgpod cannot copy %1: %2").arg(file, takeMessage(gerror)));
    if (!itdb_write(itdb.get(), &gerror))
        return fail(error, QStringLiteral("libgpod cannot write the database: %1").arg(takeMessage(gerror)));
    return true;
}

}  // namespace gpodpeer
