// libFuzzer target for the database reader: each input is written as the iPod's database and read
// the way the program reads it at start-up. A damaged file may end the read with a RuntimeFailure;
// anything else (a crash, a sanitizer report, a hang, a runaway allocation) is a bug.

#include "database/clsITunesDB.h"
#include "platform/runtimefailure.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// One iPod folder for the whole run; every input replaces its database.
const QString &ipodRoot()
{
    static QTemporaryDir folder;
    static const QString root = [] {
        if (!folder.isValid() || !QDir(folder.path()).mkpath(QStringLiteral("iPod_Control/iTunes"))) {
            std::fprintf(stderr, "fuzz_reader: cannot make a temporary iPod folder\n");
            std::abort();
        }
        return folder.path();
    }();
    return root;
}

void writeDatabase(const QString &root, const uint8_t *data, size_t size)
{
    const QByteArray path = QFile::encodeName(root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"));
    std::FILE *file = std::fopen(path.constData(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::fprintf(stderr, "fuzz_reader: cannot write %s\n", path.constData());
        std::abort();
    }
}

// Uses everything the read produced, as the windows and the writers would.
size_t touchEverything(clsITunesDB &db)
{
    size_t sum = 0;
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
        const clsSong &song = db.getSong(i);
        sum += song.Title.size() + song.Artist.size() + song.Album.size() + song.Genre.size() + song.Comment.size()
            + song.fileType.size() + song.filename.size() + song.displayedRating.size() + song.lengthMinsSecs.size();
        sum += static_cast<size_t>(song.length) + static_cast<size_t>(song.trackNbr) + static_cast<size_t>(song.rating)
            + static_cast<size_t>(song.filesize) + static_cast<size_t>(db.getSongIndexByID(song.ID));
    }
    for (qint32 p = 0; p < db.nbrIPodPlaylists; ++p) {
        const clsPlaylist &playlist = db.getPlaylist(p);
        sum += playlist.Title.size() + static_cast<size_t>(playlist.totalLength + playlist.totalFileSize)
            + static_cast<size_t>(playlist.dataBuffer.size());
        for (qint32 index : playlist.songs)
            sum += db.getSong(index).Title.size();
    }
    sum += db.getUpdateDisallowedMessage().size() + (db.isDatabaseUnchanged() ? 1 : 0);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString &root = ipodRoot();
    writeDatabase(root, data, size);
    clsITunesDB db(root);
    try {
        db.parseDBFile();
    } catch (const platform::RuntimeFailure &) {
        return 0;
    }
    volatile size_t sink = touchEverything(db);
    (void)sink;
    return 0;
}
