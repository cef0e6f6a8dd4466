// make_fuzz_seeds DIR: writes the seed databases of the reader's fuzz target into DIR (the ones
// committed under fuzz/corpus/). Each is small (a few songs) and shows the fuzzer a different
// layout: what libgpod writes today, the old 104-byte layouts with and without a podcast section,
// a 188-byte header, UTF-8 and podcast-URL strings, playlists without strings or with an odd
// title record, a broken playlist item, a song list shorter than it says, and an empty database.

#include "tools/dbbuilder/dbbuilder.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << "make_fuzz_seeds: " << message << Qt::endl;
    return 1;
}

bool writeSeed(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    QTextStream(stdout) << name << ": " << bytes.size() << " bytes" << Qt::endl;
    return true;
}

QByteArray libgpodDatabase(QString *error)
{
    QTemporaryDir root;
    gpodpeer::PeerDatabase db = gpodpeer::makeVariedDatabase(6, 11);
    if (!gpodpeer::writeDatabase(root.path(), db, {}, error))
        return {};
    QFile file(root.path() + QStringLiteral("/iPod_Control/iTunes/iTunesDB"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    return file.readAll();
}

QList<dbbuilder::BuiltSong> sampleSongs(int count)
{
    QList<dbbuilder::BuiltSong> songs;
    for (int id = 1; id <= count; ++id)
        songs.append(dbbuilder::sampleSong(id));
    return songs;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return fail(QStringLiteral("usage: make_fuzz_seeds DIR"));
    const QString folder = args.at(1);
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make %1").arg(folder));

    using dbbuilder::BuiltPlaylist;
    using dbbuilder::Layout;
    const QList<BuiltPlaylist> playlists{{QStringLiteral("Mix"), {1, 3, 3}}, {QStringLiteral("Podcasts"), {2}}};

    QString error;
    const QByteArray peer = libgpodDatabase(&error);
    if (peer.isEmpty())
        return fail(QStringLiteral("libgpod: %1").arg(error));

    // UTF-8 strings, podcast URLs (types 14-16), a playlist without strings, a title of another type.
    QList<dbbuilder::BuiltSong> unusual = sampleSongs(3);
    unusual[0].utf8Strings = true;
    unusual[0].title = QStringLiteral("Café 日本 🚗");
    unusual[1].extraStrings = {{15, QStringLiteral("http://example.org/feed.xml")}, {16, QStringLiteral("http://x/y")}};
    unusual[2].title = QStringLiteral("..mhit-seen[");
    BuiltPlaylist noStrings{QString(), {2, 1}};
    noStrings.noStrings = true;
    BuiltPlaylist oddTitle{QStringLiteral("Odd"), {3}};
    oddTitle.titleType = 100;
    BuiltPlaylist podcasts{QStringLiteral("Podcasts"), {2}};
    podcasts.podcast = true;

    BuiltPlaylist broken{QStringLiteral("Broken"), {1, 2, 3}};
    broken.brokenItem = 1;
    dbbuilder::BuildOptions header188;
    header188.databaseHeaderLength = 188;
    dbbuilder::BuildOptions shortList;
    shortList.statedSongCount = 5;

    const QList<std::pair<QString, QByteArray>> seeds{
        {QStringLiteral("libgpod-6-songs"), peer},
        {QStringLiteral("old12"), dbbuilder::buildDatabase(sampleSongs(3), playlists, Layout::Old12)},
        {QStringLiteral("old13"), dbbuilder::buildDatabase(sampleSongs(3), playlists, Layout::Old13)},
        {QStringLiteral("modern-unusual-strings"),
         dbbuilder::buildDatabase(unusual, {noStrings, oddTitle, podcasts}, Layout::Modern)},
        {QStringLiteral("header188-broken-item"),
         dbbuilder::buildDatabase(sampleSongs(3), {broken}, Layout::Modern, header188)},
        {QStringLiteral("old12-short-song-list"),
         dbbuilder::buildDatabase(sampleSongs(3), playlists, Layout::Old12, shortList)},
        {QStringLiteral("old12-empty"), dbbuilder::buildDatabase({}, {}, Layout::Old12)},
    };
    for (const auto &[name, bytes] : seeds) {
        if (!writeSeed(folder, name, bytes))
            return fail(QStringLiteral("cannot write %1 in %2").arg(name, folder));
    }
    return 0;
}
