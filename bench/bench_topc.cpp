// bench_topc: times the transfer to the PC against cp of the same files in the same run, and
// watches how often the window would get its turn, and compares them with our goals: the whole
// transfer takes at most 1.1 times cp's time, and pending events are processed at least every
// 100 ms, also inside one large file's copy.
//
//   bench_topc [--songs N] [--mb M] [--large-mb L] [--rounds R] [--data DIR]
//
// DIR (default build/bench-data/topc) holds an iPod that libgpod writes once: N songs (default
// 400) of about M megabytes (default 5), plus one song of L megabytes (default 200), each a file
// of its own below iPod_Control/Music. Each round, with the files in the page cache (read once
// before the first round), copies every song into a fresh folder on the same disk through the
// transfer's own code path (TransferRun::run with the template "%a - %t", the progress protocol
// processing events as the progress window does) and with `cp` of the same files into another
// fresh folder, alternately; the copies are deleted between rounds, outside the timing.

#include "bench/fail.h"
#include "bench/median.h"
#include "common/progress.h"
#include "database/clsITunesDB.h"
#include "tools/gpodpeer/gpodpeer.h"
#include "topc/transferrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr double kGoal = 1.1;
constexpr double kMaxGapMs = 100;

// Processes events the way the progress window does on each line, and measures the longest time
// the window went without its turn.
class EventWatch {
public:
    void turn()
    {
        QCoreApplication::processEvents();
        if (m_clock.isValid()) {
            const double gap = double(m_clock.nsecsElapsed()) / 1e6;
            m_longest = std::max(m_longest, gap);
            ++m_turns;
            if (gap > kMaxGapMs) {
                ++m_late;
                if (qEnvironmentVariableIsSet("BENCH_TOPC_TRACE"))
                    std::fprintf(stderr, "late turn %d: %.1f ms\n", m_turns, gap);
            }
        }
        m_clock.restart();
    }
    void start()
    {
        m_longest = 0;
        m_turns = m_late = 0;
        m_clock.start();
    }
    double longestMs() const { return m_longest; }
    // Turns, and those that came more than kMaxGapMs after the one before.
    int turns() const { return m_turns; }
    int late() const { return m_late; }

private:
    QElapsedTimer m_clock;
    double m_longest = 0;
    int m_turns = 0;
    int m_late = 0;
};

class WatchedProgress : public IProgress {
public:
    explicit WatchedProgress(EventWatch &watch) : m_watch(watch) {}
    void BeginTransaction() override { m_watch.turn(); }
    void SetupVars(qint32, const QString &) override {}
    void AddNewSection(const QString &) override {}
    void Increment(const QString &) override { m_watch.turn(); }
    void EndTransaction(int, qint32, bool) override {}

private:
    EventWatch &m_watch;
};

class Overwrite : public IFileExistsDialog {
public:
    FileExistsAnswer ask(const QString &) override { return {FileExistsAction::Overwrite, {}}; }
};

QString songPath(int i) { return QStringLiteral(":iPod_Control:Music:F%1:S%2.mp3").arg(i % 20, 2, 10, QLatin1Char('0')).arg(i); }

// Writes the iPod: libgpod's database and the song files, of varied content and sizes.
void makeIPod(const QString &root, int songs, int mb, int largeMb)
{
    gpodpeer::PeerDatabase db;
    for (int i = 0; i <= songs; ++i) {
        const bool large = i == songs;
        const qint64 bytes = large ? qint64(largeMb) << 20 : (qint64(mb) << 20) + (i * 7919) % 300000;
        gpodpeer::PeerSong song;
        song.title = large ? QStringLiteral("A long mix") : QStringLiteral("Song %1").arg(i);
        song.artist = QStringLiteral("Artist %1").arg(i % 37);
        song.album = QStringLiteral("Album %1").arg(i % 50);
        song.genre = QStringLiteral("Rock");
        song.filetype = QStringLiteral("MPEG audio file");
        song.ipodPath = songPath(i);
        song.sizeBytes = quint32(bytes);
        song.lengthMs = 200000;
        song.trackNr = i % 20 + 1;
        song.bitrate = 192;
        db.songs.append(song);
        const QString file = root + QString(song.ipodPath).replace(QLatin1Char(':'), QLatin1Char('/'));
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            fail(QStringLiteral("cannot write %1").arg(file));
        QByteArray block(1 << 20, char('a' + i % 26));
        for (qint64 left = bytes; left > 0; left -= block.size())
            out.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    QString error;
    if (!gpodpeer::writeDatabase(root, db, {}, &error))
        fail(error);
    QFile marker(root + QStringLiteral("/.bench-topc"));
    marker.open(QIODevice::WriteOnly);
    marker.write(QStringLiteral("%1 %2 %3\n").arg(songs).arg(mb).arg(largeMb).toUtf8());
}

qint64 readAll(const QString &root)
{
    qint64 total = 0;
    QByteArray buffer(4 << 20, Qt::Uninitialized);
    for (const QFileInfo &folder : QDir(root + QStringLiteral("/iPod_Control/Music")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QFileInfo &file : QDir(folder.filePath()).entryInfoList(QDir::Files)) {
            QFile in(file.filePath());
            in.open(QIODevice::ReadOnly);
            while (const qint64 got = in.read(buffer.data(), buffer.size())) {
                if (got < 0)
                    break;
                total += got;
            }
        }
    }
    return total;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int songs = 400, mb = 5, largeMb = 200, rounds = 3;
    QString data = QStringLiteral(TARVEX_BENCH_DATA);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &name = args.at(i);
        const QString &value = args.at(i + 1);
        if (name == QLatin1String("--songs"))
            songs = value.toInt();
        else if (name == QLatin1String("--mb"))
            mb = value.toInt();
        else if (name == QLatin1String("--large-mb"))
            largeMb = value.toInt();
        else if (name == QLatin1String("--rounds"))
            rounds = value.toInt();
        else if (name == QLatin1String("--data"))
            data = value;
        else
            fail(QStringLiteral("unknown option %1").arg(name));
    }
    if (songs < 1 || mb < 1 || largeMb < 1 || rounds < 1)
        fail(QStringLiteral("usage: bench_topc [--songs N] [--mb M] [--large-mb L] [--rounds R] [--data DIR]"));

    const QString root = data + QStringLiteral("/ipod");
    QFile marker(root + QStringLiteral("/.bench-topc"));
    const QByteArray wanted = QStringLiteral("%1 %2 %3\n").arg(songs).arg(mb).arg(largeMb).toUtf8();
    if (!marker.open(QIODevice::ReadOnly) || marker.readAll() != wanted) {
        std::printf("writing the iPod into %s ...\n", qPrintable(root));
        std::fflush(stdout);
        QDir(root).removeRecursively();
        makeIPod(root, songs, mb, largeMb);
    }
    clsITunesDB db(root);
    db.parseDBFile();
    QList<qint32> all;
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i)
        all.append(i);
    const qint64 bytes = readAll(root);  // into the page cache, for both
    std::printf("%d songs, %.0f MB, %d rounds\n", db.nbrIPodSongs, double(bytes) / 1048576.0, rounds);

    std::vector<double> ours, cp, gaps;
    for (int round = 0; round < rounds; ++round) {
        const QString ourFolder = data + QStringLiteral("/out-tarvex/");
        const QString cpFolder = data + QStringLiteral("/out-cp/");
        QDir(ourFolder).removeRecursively();
        QDir(cpFolder).removeRecursively();
        QDir().mkpath(ourFolder);
        QDir().mkpath(cpFolder);
        ::sync();

        EventWatch watch;
        WatchedProgress progress(watch);
        Overwrite dialog;
        TransferRun transfer(db, progress, dialog);
        transfer.setSongObserver([](const SongTransferred &song) {
            if (!song.copied)
                fail(QStringLiteral("not copied: %1 %2").arg(song.target, song.errors));
        });
        transfer.setKeepResponsive(platform::eventPump(40, [&watch] { watch.turn(); }));
        QElapsedTimer clock;
        watch.start();
        clock.start();
        const TransferTotals totals = transfer.run({ourFolder, QStringLiteral("%a - %t"), false, all, false});
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);
        gaps.push_back(watch.longestMs());
        if (totals.totalFiles != db.nbrIPodSongs)
            fail(QStringLiteral("the transfer counted %1 songs").arg(totals.totalFiles));
        ::sync();

        QStringList files;
        for (const QFileInfo &folder : QDir(root + QStringLiteral("/iPod_Control/Music")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QFileInfo &file : QDir(folder.filePath()).entryInfoList(QDir::Files))
                files << file.filePath();
        }
        files << cpFolder;
        clock.restart();
        const int code = QProcess::execute(QStringLiteral("cp"), files);
        cp.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (code != 0)
            fail(QStringLiteral("cp failed"));
        std::printf("round %d: transfer %8.1f ms   cp %8.1f ms   longest without events %6.1f ms (%d of %d turns late)\n",
                    round + 1, ours.back(), cp.back(), gaps.back(), watch.late(), watch.turns());
        std::fflush(stdout);
        QDir(ourFolder).removeRecursively();
        QDir(cpFolder).removeRecursively();
    }
    const double ratio = median(ours) / median(cp);
    const double longest = *std::max_element(gaps.begin(), gaps.end());
    std::printf("median: transfer %.1f ms, cp %.1f ms: %.3f of cp (goal <= %.2f) %s\n", median(ours), median(cp), ratio, kGoal,
                ratio <= kGoal ? "met" : "NOT MET");
    std::printf("longest time without events: %.1f ms (goal <= %.0f ms) %s\n", longest, kMaxGapMs,
                longest <= kMaxGapMs ? "met" : "NOT MET");
    return 0;
}
