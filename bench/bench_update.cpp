// bench_update: times Tarvex's two updates of a 50,000-song database against libgpod's parse and
// write of the same database, in the same run, and compares them with our goal: an update costs at
// most 0.05 of libgpod's rewrite, beyond copying the song files themselves.
//
//   bench_update [--rounds N] [--data DIR] [--trace]
//
// The database is bench_read's (written with libgpod once and kept in DIR; bench_read makes it when
// it is missing). Each round works on fresh copies of it:
//   removal  clsITunesDB::removeSongsFromIPod of 100 songs spread over the list (their files exist);
//            the whole call, and apart from it the read that the call ends with (parseDBFile)
//   addition addSongToWriteList of 100 small files and writeChangesToFile; the song-file copies inside
//            it are timed apart (from the first songFileCopying signal to the first operation on the
//            new database after them), and for comparison the same 100 copies with platform::copyFile
//   libgpod  itdb_parse_file and itdb_write_file of the same database into a scratch folder, in a
//            process of its own
//   signed   the removal and the addition once more on a copy made into an iPod Classic (its SysInfo
//            names the model and a FireWire GUID, its database signed), so that every database they
//            write is signed too; the two kinds of copy take turns at going first. Goal: at most 1.15
//            times the unsigned update. Apart from it, the signature of the database alone.
// The times inside a call come from the file-operation hook (platform::setFaultHook), which sees
// every file operation with its path and fails none here; --trace prints each call's operations with
// the time up to the next one, which shows where an update's time goes.

#include "bench/ipodcopies.h"
#include "bench/median.h"
#include "common/filehelpers.h"
#include "database/clsITunesDB.h"
#include "database/databasetransaction.h"
#include "database/devicesigning.h"
#include "database/hash58.h"
#include "platform/binaryfile.h"
#include "platform/filecopy.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/runtimefailure.h"
#include "tools/gpodpeer/gpodparse.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSongsPerUpdate = 100;
constexpr int kSmallFileBytes = 4000;
constexpr double kGoal = 0.05;
constexpr double kSignedGoal = 1.15;

// Remembers when file operations happen, failing none.
class OperationClock {
public:
    explicit OperationClock(const QElapsedTimer &timer) : m_timer(timer)
    {
        platform::setFaultHook([this](platform::FileOp op, const QString &path) {
            m_calls.push_back({op, path, m_timer.nsecsElapsed()});
            return false;
        });
    }
    ~OperationClock() { platform::setFaultHook({}); }

    struct Call {
        platform::FileOp op;
        QString path;
        qint64 at;
    };
    const std::vector<Call> &calls() const { return m_calls; }

private:
    const QElapsedTimer &m_timer;
    std::vector<Call> m_calls;
};

bool g_trace = false;

// With --trace: where a call's time went, as the gaps between its file operations. Runs of the same
// operation on the same file are shown as one line.
void printTimeline(const char *what, const std::vector<OperationClock::Call> &calls, qint64 end)
{
    if (!g_trace)
        return;
    std::printf("  %s, time from each operation to the next:\n", what);
    for (size_t i = 0; i < calls.size();) {
        size_t j = i + 1;
        while (j < calls.size() && calls[j].op == calls[i].op && calls[j].path == calls[i].path)
            ++j;
        const qint64 next = j < calls.size() ? calls[j].at : end;
        std::printf("    %8.1f ms  %-13s x%-4zu %s\n", ms(next - calls[i].at), qPrintable(platform::opName(calls[i].op)),
                    j - i, qPrintable(QFileInfo(calls[i].path).fileName()));
        i = j;
    }
}

struct Round {
    double removeWhole = 0, removeReread = 0;
    double digestCheck = 0;  // the changed-on-disk check alone: the whole file's length and digest
    double addQueue = 0, addWrite = 0, addCopies = 0, separateCopies = 0;
    double gpodParse = 0, gpodWrite = 0;
    // From the last look at the database on disk to the return of the rename that swaps it (µs).
    double removeSwapWindow = 0, addSwapWindow = 0;
    // The same updates on the signed copy, and the signature of the database alone.
    double signedRemoveWhole = 0, signedRemoveReread = 0, signedAddWhole = 0, signatureAlone = 0;
};

const QString kClassicSysInfo = QStringLiteral("ModelNumStr: xB029\nFirewireGuid: 0x000A27001A26973B\n");

// Turns a fresh copy into an iPod Classic whose database carries its signature.
void makeSignedIPod(const QString &root)
{
    QDir().mkpath(root + QStringLiteral("/iPod_Control/Device"));
    QFile sysInfo(root + QStringLiteral("/iPod_Control/Device/SysInfo"));
    if (!sysInfo.open(QIODevice::WriteOnly) || sysInfo.write(kClassicSysInfo.toLatin1()) < 0)
        fail(QStringLiteral("cannot write %1").arg(sysInfo.fileName()));
    sysInfo.close();
    const QByteArray key = hash58::keyFromGuid(guidFromText(QStringLiteral("000A27001A26973B")));
    platform::BinaryFile database(root + kDatabase, platform::BinaryFile::Mode::ReadWrite);
    hash58::sign(database, key);
}

void removeSongs(const QString &data, const QString &work, bool signedIPod, Round &round)
{
    const QString root = work + (signedIPod ? QStringLiteral("/remove-signed") : QStringLiteral("/remove"));
    copyDatabaseFolder(data, root);
    if (signedIPod)
        makeSignedIPod(root);
    clsITunesDB db(root);
    db.parseDBFile();
    QList<qint32> selection;
    const qint32 step = db.nbrIPodSongs / kSongsPerUpdate;
    for (int k = 0; k < kSongsPerUpdate; ++k) {
        const qint32 index = k * step + (k * 37) % step;
        selection.append(index);
        // The songs' files exist, so that the removal deletes them as on an iPod.
        const auto file = platform::resolveIPodPath(root, db.getSong(index).filename);
        if (!file)
            fail(QStringLiteral("song %1 has no location").arg(index));
        QDir().mkpath(QFileInfo(*file).absolutePath());
        QFile song(*file);
        if (!song.open(QIODevice::WriteOnly) || song.write(QByteArray(kSmallFileBytes, 'r')) != kSmallFileBytes)
            fail(QStringLiteral("cannot write %1").arg(*file));
    }
    const qint32 songsBefore = db.nbrIPodSongs;
    const QString databasePath = db.databasePath();

    QElapsedTimer timer;
    timer.start();
    if (!db.isDatabaseUnchanged())
        fail(QStringLiteral("the database reads as changed"));
    if (!signedIPod)
        round.digestCheck = ms(timer.nsecsElapsed());
    timer.restart();
    UpdateResult removed;
    qint64 rereadStart = -1;
    {
        OperationClock clock(timer);
        removed = db.removeSongsFromIPod(selection);
        printTimeline("removal", clock.calls(), timer.nsecsElapsed());
        // The read that ends the call is the last opening of the database.
        for (const OperationClock::Call &call : clock.calls()) {
            if (call.op == platform::FileOp::Open && call.path == databasePath)
                rereadStart = call.at;
        }
    }
    const qint64 whole = timer.nsecsElapsed();
    if (!removed.succeeded || db.nbrIPodSongs != songsBefore - kSongsPerUpdate || rereadStart < 0)
        fail(QStringLiteral("the removal did not go as planned ") + removed.message.text);
    if (signedIPod) {
        if (checkDatabaseSignature(databasePath, db.deviceSigning()) != SignatureState::Valid)
            fail(QStringLiteral("the removal wrote no valid signature"));
        round.signedRemoveWhole = ms(whole);
        round.signedRemoveReread = ms(whole - rereadStart);
        return;
    }
    round.removeWhole = ms(whole);
    round.removeSwapWindow = double(DatabaseTransaction::lastCheckToSwapNs()) / 1000.0;
    round.removeReread = ms(whole - rereadStart);
}

void addSongs(const QString &data, const QString &work, const QStringList &sources, bool signedIPod, Round &round)
{
    const QString root = work + (signedIPod ? QStringLiteral("/add-signed") : QStringLiteral("/add"));
    copyDatabaseFolder(data, root);
    if (signedIPod)
        makeSignedIPod(root);
    clsITunesDB db(root);
    db.parseDBFile();
    const qint32 songsBefore = db.nbrIPodSongs;

    QElapsedTimer timer;
    timer.start();
    qint64 firstCopy = -1;
    QObject::connect(&db, &clsITunesDB::songFileCopying, [&] {
        if (firstCopy < 0)
            firstCopy = timer.nsecsElapsed();
    });
    qint64 queued = 0;
    qint64 copiesEnd = -1;
    UpdateResult written;
    {
        OperationClock clock(timer);
        for (int k = 0; k < sources.size(); ++k) {
            clsSong song;
            song.Title = QStringLiteral("Bench song %1").arg(k);
            song.Artist = QStringLiteral("bench_update");
            song.filename = sources[k];
            song.filesize = kSmallFileBytes;
            song.length = 1;
            if (!db.addSongToWriteList(song).succeeded)
                fail(QStringLiteral("a song was not queued"));
        }
        queued = timer.nsecsElapsed();
        written = db.writeChangesToFile();
        printTimeline("addition", clock.calls(), timer.nsecsElapsed());
        // The copies end where the new database is next touched.
        for (const OperationClock::Call &call : clock.calls()) {
            if (firstCopy >= 0 && call.at > firstCopy && call.path.endsWith(QLatin1String(".tarvex-new"))) {
                copiesEnd = call.at;
                break;
            }
        }
    }
    const qint64 whole = timer.nsecsElapsed();
    if (!written.succeeded || firstCopy < 0 || copiesEnd < 0)
        fail(QStringLiteral("the addition did not go as planned"));
    db.parseDBFile();
    if (db.nbrIPodSongs != songsBefore + kSongsPerUpdate)
        fail(QStringLiteral("the addition wrote %1 songs").arg(db.nbrIPodSongs - songsBefore));
    if (signedIPod) {
        if (checkDatabaseSignature(db.databasePath(), db.deviceSigning()) != SignatureState::Valid)
            fail(QStringLiteral("the addition wrote no valid signature"));
        round.signedAddWhole = ms(whole);
        return;
    }
    round.addSwapWindow = double(DatabaseTransaction::lastCheckToSwapNs()) / 1000.0;
    round.addQueue = ms(queued);
    round.addWrite = ms(whole - queued);
    round.addCopies = ms(copiesEnd - firstCopy);

    // The same copies alone, into folders of their own beside the iPod's.
    const QString elsewhere = work + QStringLiteral("/copies");
    timer.restart();
    for (int k = 0; k < sources.size(); ++k) {
        const QString target = elsewhere + QStringLiteral("/F%1/%2.mp3").arg(k % 19, 2, 10, QLatin1Char('0')).arg(k);
        createFolders(target);
        platform::copyFile(sources[k], target);
    }
    round.separateCopies = ms(timer.nsecsElapsed());
}

// libgpod's parse and write in a process of its own, as each of its runs starts from a clean heap
// (within one process its write grows slower from run to run).
int libgpodRewriteOnce(const QString &database, const QString &out)
{
    std::string error;
    LibgpodDatabase db;
    QElapsedTimer timer;
    timer.start();
    if (!db.parse(database.toLocal8Bit().constData(), &error))
        fail(QStringLiteral("libgpod's parse failed: ") + QString::fromStdString(error));
    const double parse = ms(timer.nsecsElapsed());
    timer.restart();
    if (!db.write(out.toLocal8Bit().constData(), &error))
        fail(QStringLiteral("libgpod's write failed: ") + QString::fromStdString(error));
    std::printf("%.3f %.3f\n", parse, ms(timer.nsecsElapsed()));
    return 0;
}

void libgpodRewrite(const QString &data, const QString &work, Round &round)
{
    QDir().mkpath(work);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--libgpod-rewrite"), data + kDatabase, work + QStringLiteral("/libgpod-iTunesDB")});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        fail(QStringLiteral("libgpod's rewrite failed"));
    const QList<QByteArray> times = child.readAllStandardOutput().trimmed().split(' ');
    if (times.size() != 2)
        fail(QStringLiteral("libgpod's rewrite said nothing"));
    round.gpodParse = times[0].toDouble();
    round.gpodWrite = times[1].toDouble();
}

// One signature of the whole database, as the writers sign what they assemble (read from the cache).
double timeSignature(const QString &data)
{
    const QByteArray key = hash58::keyFromGuid(guidFromText(QStringLiteral("000A27001A26973B")));
    platform::BinaryFile database(data + kDatabase, platform::BinaryFile::Mode::Read);
    QElapsedTimer timer;
    timer.start();
    if (hash58::signatureOf(database, key).size() != hash58::kSignatureLength)
        fail(QStringLiteral("no signature"));
    return ms(timer.nsecsElapsed());
}

int usage()
{
    std::fprintf(stderr, "usage: bench_update [--rounds N] [--data DIR] [--trace]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    QString data = QStringLiteral(TARVEX_BENCH_DATA);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--libgpod-rewrite"))
        return libgpodRewriteOnce(args[1], args[2]);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--data") && i + 1 < args.size())
            data = args[++i];
        else if (args[i] == QLatin1String("--trace"))
            g_trace = true;
        else
            return usage();
    }
    if (rounds < 1)
        return usage();

    if (!QFile::exists(data + kDatabase)) {
        std::printf("Writing the 50,000-song database with libgpod into %s (bench_read keeps it for later runs)...\n",
                    qPrintable(data));
        std::fflush(stdout);
        if (QProcess::execute(QStringLiteral(TARVEX_BENCH_READ), {QStringLiteral("--generate"), data}) != 0)
            fail(QStringLiteral("bench_read could not write the database"));
    }
    std::printf("Database: %s (%.1f MB); temporary folder: %s\n", qPrintable(data + kDatabase),
                QFileInfo(data + kDatabase).size() / 1048576.0, qPrintable(QDir::tempPath()));

    QTemporaryDir scratch;
    QStringList sources;
    for (int k = 0; k < kSongsPerUpdate; ++k) {
        const QString path = scratch.filePath(QStringLiteral("pc/song%1.mp3").arg(k));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(kSmallFileBytes, char('a' + k % 26))) != kSmallFileBytes)
            fail(QStringLiteral("cannot write %1").arg(path));
        sources.append(path);
    }

    std::vector<Round> results;
    std::printf("\nround  remove: whole  re-read  update | add: queue  write  copies (alone)  beyond copies | "
                "libgpod: parse  write  total\n");
    for (int r = 0; r <= rounds; ++r) {  // round 0 warms the caches and is not counted
        Round round;
        const QString work = scratch.filePath(QStringLiteral("round%1").arg(r));
        try {
            libgpodRewrite(data, work, round);
            // The signed and the unsigned copy take turns at going first.
            for (const bool signedIPod : {r % 2 == 1, r % 2 == 0}) {
                removeSongs(data, work, signedIPod, round);
                addSongs(data, work, sources, signedIPod, round);
            }
            round.signatureAlone = timeSignature(data);
        } catch (const platform::RuntimeFailure &failure) {
            fail(failure.description());
        }
        QDir(work).removeRecursively();
        const double removeUpdate = round.removeWhole - round.removeReread;
        const double addBeyond = round.addQueue + round.addWrite - round.addCopies;
        std::printf("%5s  %13.1f  %7.1f  %6.1f | %10.1f  %5.1f  %6.1f (%5.1f)  %13.1f | %14.1f  %5.1f  %5.1f\n",
                    r == 0 ? "warm" : qPrintable(QString::number(r)), round.removeWhole, round.removeReread,
                    removeUpdate, round.addQueue, round.addWrite, round.addCopies, round.separateCopies, addBeyond,
                    round.gpodParse, round.gpodWrite, round.gpodParse + round.gpodWrite);
        std::fflush(stdout);
        std::printf("       signed: remove whole %.1f (re-read %.1f), add whole %.1f; signature alone %.1f\n",
                    round.signedRemoveWhole, round.signedRemoveReread, round.signedAddWhole, round.signatureAlone);
        std::fflush(stdout);
        if (r > 0)
            results.push_back(round);
    }

    std::map<std::string, std::vector<double>> series;
    for (const Round &round : results) {
        series["removeWhole"].push_back(round.removeWhole);
        series["removeReread"].push_back(round.removeReread);
        series["digestCheck"].push_back(round.digestCheck);
        series["removeUpdate"].push_back(round.removeWhole - round.removeReread);
        series["addWhole"].push_back(round.addQueue + round.addWrite);
        series["addCopies"].push_back(round.addCopies);
        series["separateCopies"].push_back(round.separateCopies);
        series["addBeyond"].push_back(round.addQueue + round.addWrite - round.addCopies);
        series["gpod"].push_back(round.gpodParse + round.gpodWrite);
        series["gpodParse"].push_back(round.gpodParse);
        series["gpodWrite"].push_back(round.gpodWrite);
        series["swapWindow"].push_back(round.removeSwapWindow);
        series["swapWindow"].push_back(round.addSwapWindow);
        series["signedRemoveWhole"].push_back(round.signedRemoveWhole);
        series["signedRemoveUpdate"].push_back(round.signedRemoveWhole - round.signedRemoveReread);
        series["signedAddWhole"].push_back(round.signedAddWhole);
        series["signatureAlone"].push_back(round.signatureAlone);
    }
    const double gpod = median(series["gpod"]);
    const auto verdict = [](double ratio) { return ratio <= kGoal ? "met" : "MISSED"; };
    const double removeRatio = median(series["removeUpdate"]) / gpod;
    const double addRatio = median(series["addBeyond"]) / gpod;
    std::printf("\nMedians over %d rounds (ms):\n", rounds);
    std::printf("  libgpod parse and write:         %8.1f  (parse %.1f, write %.1f)\n", gpod,
                median(series["gpodParse"]), median(series["gpodWrite"]));
    std::printf("  removal of %d songs, whole call:  %8.1f  (of which the closing re-read %.1f)\n", kSongsPerUpdate,
                median(series["removeWhole"]), median(series["removeReread"]));
    std::printf("  removal without the re-read:     %8.1f  ratio %.4f (goal <= %.2f): %s\n",
                median(series["removeUpdate"]), removeRatio, kGoal, verdict(removeRatio));
    std::printf("  changed-on-disk check alone:     %8.1f  (length and digest of the whole file; each update runs it twice, first and right before its swap)\n",
                median(series["digestCheck"]));
    std::printf("  addition of %d files, whole:     %8.1f  (song-file copies inside it %.1f; the same copies alone %.1f)\n",
                kSongsPerUpdate, median(series["addWhole"]), median(series["addCopies"]), median(series["separateCopies"]));
    std::printf("  addition beyond the copies:      %8.1f  ratio %.4f (goal <= %.2f): %s\n", median(series["addBeyond"]),
                addRatio, kGoal, verdict(addRatio));
    const auto [fewest, most] = std::minmax_element(series["swapWindow"].begin(), series["swapWindow"].end());
    std::printf("  last check to the swap's rename: %8.1f us (median of both updates; %.1f to %.1f): the window in which\n"
                "                                   a program that ignores the lock can still slip in unnoticed\n",
                median(series["swapWindow"]), *fewest, *most);
    const auto signedVerdict = [](double ratio) { return ratio <= kSignedGoal ? "met" : "MISSED"; };
    const double signedRemoveRatio = median(series["signedRemoveWhole"]) / median(series["removeWhole"]);
    const double signedRemoveUpdateRatio = median(series["signedRemoveUpdate"]) / median(series["removeUpdate"]);
    const double signedAddRatio = median(series["signedAddWhole"]) / median(series["addWhole"]);
    std::printf("\nSigned iPod (hash58) against the unsigned one, medians (ms):\n");
    std::printf("  signature of the database alone: %8.1f\n", median(series["signatureAlone"]));
    std::printf("  removal, whole call:             %8.1f  against %.1f: ratio %.3f (goal <= %.2f): %s\n",
                median(series["signedRemoveWhole"]), median(series["removeWhole"]), signedRemoveRatio, kSignedGoal,
                signedVerdict(signedRemoveRatio));
    std::printf("  removal without the re-read:     %8.1f  against %.1f: ratio %.3f\n", median(series["signedRemoveUpdate"]),
                median(series["removeUpdate"]), signedRemoveUpdateRatio);
    std::printf("  addition, whole:                 %8.1f  against %.1f: ratio %.3f (goal <= %.2f): %s\n",
                median(series["signedAddWhole"]), median(series["addWhole"]), signedAddRatio, kSignedGoal,
                signedVerdict(signedAddRatio));
    return 0;
}
