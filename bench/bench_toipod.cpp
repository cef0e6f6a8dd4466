// bench_toipod: times the two halves of a copy to the iPod against their bare minimum in the same
// run, and compares them with our goals:
//   read  reading a folder of 2,000 music files, half MP3 and half AAC, into the import list
//         (listing, tags, lengths, sizes, kinds, rows) against a bare loop that opens each file with
//         TagLib and reads the same values: at most 1.3 times the loop's time; and the same read
//         with the duplicate check against the 50,000-song iPod: at most 1.05 times the read
//         without it;
//   copy  the Copy to iPod run of 300 MP3 files of about 4 MB onto a copy of the 50,000-song iPod
//         (checks, queue, database written with the files copied, read again) against `cp` of the
//         same files plus Tarvex's own database update of 300 tiny files (queue, write, read again):
//         at most 1.15 times.
//
//   bench_toipod [--files N] [--songs S] [--mb M] [--rounds R] [--data DIR]
//
// DIR (default build/bench-data/toipod) keeps the files between runs: N files (default 2000), half
// copies of a 4-second tone made with lame, each tagged with TagLib (ID3v2.3, UTF-16), half copies
// of a 5-second AAC file made by GStreamer (the tests' music fixture), tagged with TagLib's MP4
// writer, and S files (default
// 300) of about M megabytes (default 4) of MPEG frames with a tag. The 50,000-song database is
// bench_read's (build/bench-data/50k; bench_read writes it when it is missing). Every file is read
// once before the first round, so both sides find them in the page cache. The writer flushes each
// song file to the disk before the database may point at it, so `cp` is followed by `sync` of the
// copied files; the figure without the sync is printed beside it. Rounds alternate which side goes
// first (on a virtual disk the second side of a round is often the slower): give an even number of
// rounds, so that each side goes first as often as the other.

#include "bench/ipodcopies.h"
#include "bench/median.h"
#include "common/progress.h"
#include "database/clsITunesDB.h"
#include "platform/runtimefailure.h"
#include "toipod/copytoipodrun.h"
#include "toipod/importlist.h"
#include "tools/mp3maker/mp3maker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <taglib/fileref.h>
#include <taglib/mp4file.h>
#include <taglib/tag.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kReadGoal = 1.3;
constexpr double kDuplicateGoal = 1.05;
constexpr double kCopyGoal = 1.15;
constexpr int kTinyFileBytes = 4000;
QString sortedListing(const QString &folder, QStringList *files)
{
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        files->append(file.filePath());
    return folder;
}

// TagLib's MP4 writer on an AAC copy.
bool tagMP4(const QString &path, const mp3maker::Tags &tags, unsigned int track)
{
    TagLib::MP4::File file(QFile::encodeName(path).constData());
    if (!file.isValid())
        return false;
    TagLib::Tag *tag = file.tag();
    const auto text = [](const QString &value) { return TagLib::String(value.toStdWString()); };
    tag->setTitle(text(tags.title));
    tag->setArtist(text(tags.artist));
    tag->setAlbum(text(tags.album));
    tag->setGenre(text(tags.genre));
    tag->setTrack(track);
    return file.save();
}

// The files of the benchmark, made once; a marker says for which sizes.
void makeFiles(const QString &data, int files, int songs, int mb)
{
    QFile marker(data + QStringLiteral("/.bench-toipod"));
    const QByteArray wanted = QStringLiteral("%1 %2 %3 mixed\n").arg(files).arg(songs).arg(mb).toUtf8();
    if (marker.open(QIODevice::ReadOnly) && marker.readAll() == wanted)
        return;
    marker.close();
    std::printf("writing %d tagged tones and %d files of %d MB into %s ...\n", files, songs, mb, qPrintable(data));
    std::fflush(stdout);
    QDir(data).removeRecursively();
    QDir().mkpath(data + QStringLiteral("/tones"));
    QDir().mkpath(data + QStringLiteral("/songs"));
    QDir().mkpath(data + QStringLiteral("/tiny"));
    const QString tone = QStringLiteral(TARVEX_TONE_DIR) + QStringLiteral("/tone-a.mp3");
    const QString aac = QStringLiteral(TARVEX_MUSIC_DIR) + QStringLiteral("/aac.m4a");
    for (int i = 0; i < files; ++i) {
        const bool mp3 = i % 2 == 0;
        const QString path = data + QStringLiteral("/tones/%1 Song %2.%3").arg(i, 4, 10, QLatin1Char('0')).arg(i).arg(mp3 ? "mp3" : "m4a");
        const QString source = mp3 ? tone : aac;
        if (!QFile::copy(source, path))
            fail(QStringLiteral("cannot copy %1").arg(source));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const mp3maker::Tags tags{QStringLiteral("Song %1 \u2013 caf\u00e9").arg(i), QStringLiteral("Artist %1").arg(i % 37),
                                  QStringLiteral("Album %1").arg(i % 50), QStringLiteral("Rock"),
                                  QStringLiteral("%1/20").arg(i % 20 + 1)};
        if (mp3 ? !mp3maker::writeTags(path, mp3maker::TagKind::ID3v23UTF16, tags) : !tagMP4(path, tags, i % 20 + 1))
            fail(QStringLiteral("cannot tag %1").arg(path));
    }
    for (int i = 0; i < songs; ++i) {
        const QString path = data + QStringLiteral("/songs/%1.mp3").arg(i, 4, 10, QLatin1Char('0'));
        QFile file(path);
        const QByteArray bytes = mp3maker::audioBytes((qint64(mb) << 20) + (i * 7919) % 300000);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            fail(QStringLiteral("cannot write %1").arg(path));
        file.close();
        if (!mp3maker::writeTags(path, mp3maker::TagKind::ID3v24UTF8,
                                 {QStringLiteral("Big %1").arg(i), QStringLiteral("bench_toipod"), {}, {}, {}}))
            fail(QStringLiteral("cannot tag %1").arg(path));
        QFile tiny(data + QStringLiteral("/tiny/%1.mp3").arg(i, 4, 10, QLatin1Char('0')));
        if (!tiny.open(QIODevice::WriteOnly) || tiny.write(mp3maker::audioBytes(kTinyFileBytes)) != kTinyFileBytes)
            fail(QStringLiteral("cannot write %1").arg(tiny.fileName()));
    }
    if (!marker.open(QIODevice::WriteOnly) || marker.write(wanted) != wanted.size())
        fail(QStringLiteral("cannot write %1").arg(marker.fileName()));
}

qint64 readAll(const QStringList &files)
{
    qint64 total = 0;
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            total += file.readAll().size();
    }
    return total;
}

// The bare loop: each file opened with TagLib, the same values read.
struct BareValues {
    QString title, artist, album, genre;
    unsigned int track = 0;
    int bitrate = 0;
    int lengthMs = 0;
    qint64 size = 0;
};

std::vector<BareValues> bareLoop(const QStringList &files)
{
    std::vector<BareValues> values;
    values.reserve(static_cast<size_t>(files.size()));
    for (const QString &path : files) {
        const TagLib::FileRef file(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Average);
        const TagLib::Tag *tag = file.tag();
        const TagLib::AudioProperties *audio = file.audioProperties();
        if (tag == nullptr || audio == nullptr)
            fail(QStringLiteral("TagLib cannot read %1").arg(path));
        values.push_back({QString::fromStdWString(tag->title().toWString()),
                          QString::fromStdWString(tag->artist().toWString()),
                          QString::fromStdWString(tag->album().toWString()),
                          QString::fromStdWString(tag->genre().toWString()), tag->track(), audio->bitrate(),
                          audio->lengthInMilliseconds(), QFileInfo(path).size()});
    }
    return values;
}

// The progress as the window takes it: events get their turn on each line.
class PumpingProgress : public IProgress {
public:
    void BeginTransaction() override {}
    void SetupVars(qint32, const QString &) override {}
    void AddNewSection(const QString &) override {}
    void Increment(const QString &) override { QCoreApplication::processEvents(); }
    void EndTransaction(int, qint32, bool) override {}
};

struct CopyRound {
    double run = 0;      // the whole Copy to iPod run
    double cp = 0;       // cp of the files
    double sync = 0;     // sync of the copies
    double update = 0;   // queue, write and re-read with the tiny files
};

void copyRun(const QString &big50k, const QString &work, const ImportListModel &list, CopyRound &round)
{
    const QString root = work + QStringLiteral("/run");
    copyDatabaseFolder(big50k, root);
    clsITunesDB db(root);
    db.parseDBFile();
    const qint32 before = db.nbrIPodSongs;
    PumpingProgress progress;
    CopyToIPodRun run(db, progress);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    const CopyToIPodOutcome outcome = run.run(list);
    round.run = ms(timer.nsecsElapsed());
    if (!outcome.result.succeeded || db.nbrIPodSongs != before + list.rowCount())
        fail(QStringLiteral("the run did not go as planned: ") + outcome.result.message.text);
}

void cpAndUpdate(const QString &big50k, const QString &work, const QStringList &songs, const QStringList &tiny,
                 CopyRound &round)
{
    const QString root = work + QStringLiteral("/update");
    copyDatabaseFolder(big50k, root);
    clsITunesDB db(root);
    db.parseDBFile();
    const qint32 before = db.nbrIPodSongs;
    const QString target = work + QStringLiteral("/cp");
    QDir().mkpath(target);
    QStringList copies;
    for (const QString &song : songs)
        copies << target + QLatin1Char('/') + QFileInfo(song).fileName();
    ::sync();
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute(QStringLiteral("cp"), QStringList{QStringLiteral("-t"), target} + songs) != 0)
        fail(QStringLiteral("cp failed"));
    round.cp = ms(timer.nsecsElapsed());
    timer.restart();
    if (QProcess::execute(QStringLiteral("sync"), copies) != 0)
        fail(QStringLiteral("sync failed"));
    round.sync = ms(timer.nsecsElapsed());
    timer.restart();
    for (int k = 0; k < tiny.size(); ++k) {
        clsSong song;
        song.Title = QStringLiteral("Tiny %1").arg(k);
        song.Artist = QStringLiteral("bench_toipod");
        song.filename = tiny[k];
        song.filesize = kTinyFileBytes;
        song.length = 1;
        if (!db.addSongToWriteList(song).succeeded)
            fail(QStringLiteral("a song was not queued"));
    }
    const UpdateResult written = db.writeChangesToFile();
    if (!written.succeeded)
        fail(QStringLiteral("the update failed: ") + written.message.text);
    db.parseDBFile();
    round.update = ms(timer.nsecsElapsed());
    if (db.nbrIPodSongs != before + tiny.size())
        fail(QStringLiteral("the update wrote %1 songs").arg(db.nbrIPodSongs - before));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int files = 2000, songs = 300, mb = 4, rounds = 4;
    QString data = QStringLiteral(TARVEX_BENCH_DATA);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &name = args.at(i);
        const int value = args.at(i + 1).toInt();
        if (name == QLatin1String("--files"))
            files = value;
        else if (name == QLatin1String("--songs"))
            songs = value;
        else if (name == QLatin1String("--mb"))
            mb = value;
        else if (name == QLatin1String("--rounds"))
            rounds = value;
        else if (name == QLatin1String("--data"))
            data = args.at(i + 1);
        else
            fail(QStringLiteral("usage: bench_toipod [--files N] [--songs S] [--mb M] [--rounds R] [--data DIR]"));
    }
    if (files < 1 || songs < 1 || mb < 1 || rounds < 1 || args.size() % 2 == 0)
        fail(QStringLiteral("usage: bench_toipod [--files N] [--songs S] [--mb M] [--rounds R] [--data DIR]"));

    const QString big50k = QStringLiteral(TARVEX_BENCH_50K);
    if (!QFile::exists(big50k + kDatabase)) {
        std::printf("writing the 50,000-song database with libgpod into %s ...\n", qPrintable(big50k));
        std::fflush(stdout);
        if (QProcess::execute(QStringLiteral(TARVEX_BENCH_READ), {QStringLiteral("--generate"), big50k}) != 0)
            fail(QStringLiteral("bench_read could not write the database"));
    }
    makeFiles(data, files, songs, mb);
    const QString toneFolder = data + QStringLiteral("/tones");
    QStringList tones, bigSongs, tiny;
    sortedListing(toneFolder, &tones);
    sortedListing(data + QStringLiteral("/songs"), &bigSongs);
    sortedListing(data + QStringLiteral("/tiny"), &tiny);
    const qint64 toneBytes = readAll(tones);
    const qint64 songBytes = readAll(bigSongs);
    std::printf("read: %lld files, %.1f MB; copy: %lld files, %.1f MB onto %s; %d rounds\n",
                static_cast<long long>(tones.size()), double(toneBytes) / 1048576.0,
                static_cast<long long>(bigSongs.size()), double(songBytes) / 1048576.0, qPrintable(big50k + kDatabase),
                rounds);

    // Reading the folder into the import list, without and with the duplicate check against the
    // 50,000-song iPod (read once, outside the timings).
    clsITunesDB ipod50k(big50k);
    try {
        ipod50k.parseDBFile();
    } catch (const platform::RuntimeFailure &failure) {
        fail(failure.description());
    }
    const auto readIntoList = [&toneFolder, &tones](clsITunesDB *duplicateSource) {
        QElapsedTimer timer;
        timer.start();
        ImportListModel list;
        list.setDuplicateSource(duplicateSource);
        QStringList found;
        gatherMusicFiles(toneFolder, false, found);
        list.addImportRows(found);
        const double took = ms(timer.nsecsElapsed());
        if (list.rowCount() != tones.size() || !list.takeUnreadableReport().isEmpty())
            fail(QStringLiteral("the list read %1 rows").arg(list.rowCount()));
        return took;
    };
    std::vector<double> ours, checked, bare;
    for (int r = 0; r <= rounds; ++r) {  // round 0 warms the caches and is not counted
        double oursMs = 0, checkedMs = 0, bareMs = 0;
        for (int step = 0; step < 3; ++step) {
            // The three sides take turns at going first.
            switch ((step + r) % 3) {
            case 0: oursMs = readIntoList(nullptr); break;
            case 1: checkedMs = readIntoList(&ipod50k); break;
            default: {
                QElapsedTimer timer;
                timer.start();
                const std::vector<BareValues> values = bareLoop(tones);
                bareMs = ms(timer.nsecsElapsed());
                if (values.size() != static_cast<size_t>(tones.size()) || values.front().lengthMs <= 0)
                    fail(QStringLiteral("the bare loop read nothing"));
            }
            }
        }
        std::printf("read round %s: import list %8.1f ms   with duplicate check %8.1f ms   bare TagLib loop %8.1f ms\n",
                    r == 0 ? "warm" : qPrintable(QString::number(r)), oursMs, checkedMs, bareMs);
        std::fflush(stdout);
        if (r > 0) {
            ours.push_back(oursMs);
            checked.push_back(checkedMs);
            bare.push_back(bareMs);
        }
    }

    // The copy run.
    ImportListModel list;
    list.addImportRows(bigSongs);
    if (list.rowCount() != bigSongs.size())
        fail(QStringLiteral("the list read %1 of the songs").arg(list.rowCount()));
    QTemporaryDir scratch(QDir(data).filePath(QStringLiteral("work-XXXXXX")));
    std::vector<CopyRound> copies;
    for (int r = 0; r <= rounds; ++r) {
        CopyRound round;
        const QString work = scratch.filePath(QStringLiteral("round%1").arg(r));
        try {
            if (r % 2 == 0) {
                copyRun(big50k, work, list, round);
                cpAndUpdate(big50k, work, bigSongs, tiny, round);
            } else {
                cpAndUpdate(big50k, work, bigSongs, tiny, round);
                copyRun(big50k, work, list, round);
            }
        } catch (const platform::RuntimeFailure &failure) {
            fail(failure.description());
        }
        QDir(work).removeRecursively();
        ::sync();  // the next round starts with nothing left to write back
        std::printf("copy round %s: run %8.1f ms   cp %7.1f + sync %7.1f + update %7.1f = %8.1f ms\n",
                    r == 0 ? "warm" : qPrintable(QString::number(r)), round.run, round.cp, round.sync, round.update,
                    round.cp + round.sync + round.update);
        std::fflush(stdout);
        if (r > 0)
            copies.push_back(round);
    }

    std::vector<double> run, baseline, cpAlone, update;
    for (const CopyRound &round : copies) {
        run.push_back(round.run);
        baseline.push_back(round.cp + round.sync + round.update);
        cpAlone.push_back(round.cp + round.update);
        update.push_back(round.update);
    }
    const double readRatio = median(ours) / median(bare);
    const double duplicateRatio = median(checked) / median(ours);
    const double copyRatio = median(run) / median(baseline);
    std::printf("\nMedians over %d rounds:\n", rounds);
    std::printf("  read %d files: import list %.1f ms, bare TagLib loop %.1f ms: %.3f (goal <= %.2f) %s\n",
                static_cast<int>(tones.size()), median(ours), median(bare), readRatio, kReadGoal,
                readRatio <= kReadGoal ? "met" : "NOT MET");
    std::printf("  with the duplicate check on %d songs: %.1f ms: %.3f of the read without it (goal <= %.2f) %s\n",
                ipod50k.nbrIPodSongs, median(checked), duplicateRatio, kDuplicateGoal,
                duplicateRatio <= kDuplicateGoal ? "met" : "NOT MET");
    std::printf("  copy %d files: run %.1f ms, cp + sync + update %.1f ms (update alone %.1f): %.3f (goal <= %.2f) %s\n",
                static_cast<int>(bigSongs.size()), median(run), median(baseline), median(update), copyRatio, kCopyGoal,
                copyRatio <= kCopyGoal ? "met" : "NOT MET");
    std::printf("  without the sync after cp: %.1f ms, %.3f\n", median(cpAlone), median(run) / median(cpAlone));
    return 0;
}
