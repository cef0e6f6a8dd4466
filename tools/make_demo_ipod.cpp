// make_demo_ipod DIR: fills DIR with a demo iPod to try the program on. libgpod writes a current
// database of 200 songs with varied tags and several playlists (a "Podcasts" one among them),
// an On-The-Go list is added, and every song's file is a real, playable MP3 of a few seconds (a
// copy of one of the tones made at build time, tagged like the song). A folder that is not empty
// and was not made by this tool is refused, so the tool never overwrites someone's files; a demo
// folder is made again from scratch (other files in it, such as a copied program, are kept).

#include "tools/gpodpeer/gpodpeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <taglib/mpegfile.h>
#include <taglib/tag.h>

namespace {

constexpr int kSongCount = 200;
constexpr quint32 kSeed = 2007;
const QString kMarker = QStringLiteral(".tarvex-demo-ipod");

int fail(const QString &message)
{
    QTextStream(stderr) << "make_demo_ipod: " << message << Qt::endl;
    return 1;
}

TagLib::String tagText(const QString &text) { return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8); }

// Copies the tone to the song's place, tags it like the song, and takes the file's real size,
// length and bit rate into the song.
bool placeSong(const QString &root, const QString &tone, gpodpeer::PeerSong &song, QString *error)
{
    const QString target = root + QString(song.ipodPath).replace(QLatin1Char(':'), QLatin1Char('/'));
    QFile::remove(target);
    if (!QFile::copy(tone, target)) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(tone, target);
        return false;
    }
    {
        TagLib::MPEG::File file(QFile::encodeName(target).constData());
        if (!file.isValid() || !file.audioProperties()) {
            *error = QStringLiteral("%1 is not an MP3 file").arg(tone);
            return false;
        }
        TagLib::Tag *tag = file.tag();
        tag->setTitle(tagText(song.title));
        tag->setArtist(tagText(song.artist));
        tag->setAlbum(tagText(song.album));
        tag->setGenre(tagText(song.genre));
        tag->setComment(tagText(song.comment));
        tag->setTrack(static_cast<unsigned int>(song.trackNr));
        if (!file.save()) {
            *error = QStringLiteral("cannot tag %1").arg(target);
            return false;
        }
        song.lengthMs = file.audioProperties()->lengthInMilliseconds();
        song.bitrate = file.audioProperties()->bitrate();
    }
    // Measured once TagLib has closed the file: the last tag bytes reach it only then.
    song.filetype = QStringLiteral("MPEG audio file");
    song.sizeBytes = static_cast<quint32>(QFileInfo(target).size());
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        QTextStream(stderr) << "usage: make_demo_ipod DIR" << Qt::endl;
        return 2;
    }
    const QString root = QDir(args.at(1)).absolutePath();
    QDir dir(root);

    // Never touch a folder that holds something and was not made here.
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        && !QFileInfo::exists(dir.filePath(kMarker)))
        return fail(QStringLiteral("%1 is not empty and is not a demo iPod; refusing to overwrite it").arg(root));
    if (!dir.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot create %1").arg(root));
    QFile marker(dir.filePath(kMarker));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot write %1").arg(marker.fileName()));
    marker.write("A demo iPod made by make_demo_ipod; the tool may make it again.\n");
    marker.close();
    QDir control(dir.filePath(QStringLiteral("iPod_Control")));
    if (control.exists() && !control.removeRecursively())
        return fail(QStringLiteral("cannot clear %1").arg(control.path()));

    const QString toneFolder = app.applicationDirPath() + QStringLiteral("/demo-tones");
    const QStringList tones = {toneFolder + QStringLiteral("/tone-a.mp3"), toneFolder + QStringLiteral("/tone-c.mp3"),
                               toneFolder + QStringLiteral("/tone-e.mp3")};
    for (const QString &tone : tones) {
        if (!QFileInfo::exists(tone))
            return fail(QStringLiteral("%1 is missing (it is made when make_demo_ipod is built)").arg(tone));
    }

    for (int folder = 0; folder < 20; ++folder) {
        const QString path = QStringLiteral("iPod_Control/Music/F%1").arg(folder, 2, 10, QLatin1Char('0'));
        if (!dir.mkpath(path))
            return fail(QStringLiteral("cannot create %1").arg(dir.filePath(path)));
    }
    gpodpeer::PeerDatabase db = gpodpeer::makeVariedDatabase(kSongCount, kSeed);
    QString error;
    for (int i = 0; i < db.songs.size(); ++i) {
        if (!placeSong(root, tones.at(i % tones.size()), db.songs[i], &error))
            return fail(error);
    }
    const QList<quint32> onTheGo = {5, 17, 42, 17, 199};
    if (!gpodpeer::writeDatabase(root, db, onTheGo, &error))
        return fail(error);

    QTextStream(stdout) << "Demo iPod in " << root << ": " << db.songs.size() << " songs, " << db.playlists.size()
                        << " playlists, " << onTheGo.size() << " songs On-The-Go" << Qt::endl;
    return 0;
}
