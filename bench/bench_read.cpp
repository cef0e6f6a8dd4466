// bench_read: times Tarvex's full read of a 50,000-song database (clsITunesDB::parseDBFile, the
// On-The-Go list included) against libgpod's own parse of the same file (itdb_parse_file), and
// compares them with our goals: at most 0.15 of libgpod's time and 0.5 of its peak memory.
//
//   bench_read [--rounds N] [--data DIR]
//
// The database is written with libgpod once and cached in DIR (default: bench-data/50k in the
// build folder); remove that folder to make it again. Every read runs in a fresh process of its
// own (this program started again with an internal mode argument), so each peak memory is that
// read's alone; the two kinds of read alternate, round after round.

#include "bench/median.h"
#include "database/clsITunesDB.h"
#include "platform/runtimefailure.h"
#include "tools/gpodpeer/gpodparse.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared here so that posix_spawn can hand this process's environment to each child unchanged.
extern char **environ;

namespace {

// Both children's song counts are checked against this number after the table is printed, so a
// database of the wrong size fails the run.
constexpr int kSongCount = 50000;
// The goals are ratios of Tarvex to libgpod, and verdict counts a ratio equal to the goal as met.
constexpr double kTimeGoal = 0.15;
constexpr double kMemoryGoal = 0.5;

// For example, root "bench-data/50k" gives "bench-data/50k/iPod_Control/iTunes/iTunesDB";
// libgpod's read is given this file, while clsITunesDB is given the root.
std::string databaseOf(const std::string &root) { return root + "/iPod_Control/iTunes/iTunesDB"; }

// --- The database --------------------------------------------------------------------------------

// A large library as people keep them: varied tags, a handful of big lists (the third of all songs,
// recently added, top rated...) and a few dozen album- and mood-sized ones.
gpodpeer::PeerDatabase makeLibrary()
{
    // The seeds are fixed (2024 here, 77 for the list generator), so each generation builds the
    // same library.
    gpodpeer::PeerDatabase db = gpodpeer::makeVariedDatabase(kSongCount, 2024);
    QRandomGenerator random(77);
    // The sizes pair by index with bigNames; their ids are drawn at random, so one of these lists
    // may hold the same song more than once.
    const int bigSizes[] = {20000, 8000, 5000, 2500, 1200};
    const QStringList bigNames = {QStringLiteral("Recently Added"), QStringLiteral("Top Rated ★★★★★"),
                                  QStringLiteral("Most Played"), QStringLiteral("Workout"),
                                  QStringLiteral("Müsli & Morgenmusik")};
    for (int k = 0; k < 5; ++k) {
        gpodpeer::PeerPlaylist playlist{bigNames[k], false, false, {}};
        for (int i = 0; i < bigSizes[k]; ++i)
            playlist.songIds.append(random.bounded(static_cast<quint32>(kSongCount)));
        db.playlists.append(playlist);
    }
    // Each of the 31 lists takes 12 to 411 consecutive ids; bounding start by kSongCount - size
    // keeps the last id below 50,000, e.g. size 411 gives start below 49,589, so the last id is at
    // most 49,999.
    for (int k = 0; k < 31; ++k) {
        gpodpeer::PeerPlaylist playlist{QStringLiteral("Album %1 – Sélection").arg(k + 1), false, false, {}};
        const int size = 12 + static_cast<int>(random.bounded(400u));
        const quint32 start = random.bounded(static_cast<quint32>(kSongCount - size));
        for (int i = 0; i < size; ++i)
            playlist.songIds.append(start + static_cast<quint32>(i));
        db.playlists.append(playlist);
    }
    return db;
}

// Runs as the child mode --generate and returns its exit code; writing into "<root>.partial" and
// renaming only on success means an interrupted write never leaves a file at root that main would
// take as ready.
int generate(const std::string &root)
{
    const QString target = QString::fromStdString(root);
    const QString partial = target + QStringLiteral(".partial");
    // Removes what an earlier failed write may have left.
    QDir(partial).removeRecursively();
    gpodpeer::PeerDatabase db = makeLibrary();
    QList<quint32> onTheGo;
    // k * 1999 for k = 0..24 reaches at most 47,976, so the modulo never wraps and the 25
    // On-The-Go ids are distinct.
    for (quint32 k = 0; k < 25; ++k)
        onTheGo.append(k * 1999u % kSongCount);
    QString error;
    if (!gpodpeer::writeDatabase(partial, db, onTheGo, &error)) {
        std::fprintf(stderr, "bench_read: libgpod could not write the database: %s\n", qPrintable(error));
        return 1;
    }
    // Any older database folder is removed so that the rename has nothing in its way.
    QDir(target).removeRecursively();
    if (!QDir().rename(partial, target)) {
        std::fprintf(stderr, "bench_read: cannot rename %s\n", qPrintable(partial));
        return 1;
    }
    return 0;
}

// --- One read, in a process of its own ------------------------------------------------------------

// A "Vm..." line of /proc/self/status, in kB.
long statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

// Child mode --read: it does one read, prints a single line of key=value fields for runChild to
// parse, and exits with 1 on a failed read.
int readOnce(const std::string &kind, const std::string &root)
{
    using Clock = std::chrono::steady_clock;
    // This is taken before the database object exists, so it measures the program and its
    // libraries alone.
    const long rssBefore = statusKb("VmRSS");
    long songs = -1;
    long playlists = -1;
    double ms = 0;
    if (kind == "tarvex") {
        clsITunesDB db(QString::fromStdString(root));
        // The clock starts after the object has been built, so only parseDBFile is timed; the
        // libgpod branch likewise builds its object before starting the clock.
        const auto start = Clock::now();
        try {
            db.parseDBFile();
        } catch (const platform::RuntimeFailure &failure) {
            std::fprintf(stderr, "bench_read: Tarvex's read failed: %s\n", qPrintable(failure.description()));
            return 1;
        }
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        songs = db.nbrIPodSongs;
        playlists = db.nbrIPodPlaylists;
        // VmHWM is read while db still holds the parsed data, so it covers the read's peak.
        std::printf("songs=%ld playlists=%ld ms=%.3f rss_before_kb=%ld hwm_kb=%ld\n", songs, playlists, ms, rssBefore,
                    statusKb("VmHWM"));
    } else {
        LibgpodDatabase db;
        std::string error;
        const auto start = Clock::now();
        if (!db.parse(databaseOf(root).c_str(), &error)) {
            std::fprintf(stderr, "bench_read: libgpod's parse failed: %s\n", error.c_str());
            return 1;
        }
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        songs = db.trackCount();
        playlists = db.playlistCount();
        std::printf("songs=%ld playlists=%ld ms=%.3f rss_before_kb=%ld hwm_kb=%ld\n", songs, playlists, ms, rssBefore,
                    statusKb("VmHWM"));
    }
    return 0;
}

// --- The driver ------------------------------------------------------------------------------------

struct ChildResult {
    // True only when the child exited normally with status 0.
    bool ok = false;
    std::map<std::string, double> values;  // what the child printed
    long maxRssKb = 0;                     // ru_maxrss of the child, from wait4
};

// readlink does not NUL-terminate its result, so the string is built from the returned length n.
// Without this path no child can be started, so a failure exits at once.
std::string selfPath()
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        std::perror("bench_read: /proc/self/exe");
        std::exit(1);
    }
    return std::string(buffer.data(), static_cast<size_t>(n));
}

// Spawns this program with the given arguments and its stdout on a pipe, reads the output to EOF,
// reaps the child with wait4 to obtain ru_maxrss, and then parses the output. The child's stderr
// is not captured.
ChildResult runChild(const std::string &self, const std::vector<std::string> &arguments)
{
    ChildResult result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        std::perror("bench_read: pipe");
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end becomes the child's stdout; both original descriptors are then closed in the
    // child, so that only its stdout keeps the pipe open.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(self.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_read: cannot start %s: %s\n", self.c_str(), std::strerror(spawned));
        ::close(pipeFds[0]);
        return result;
    }

    std::string output;
    char buffer[4096];
    // The loop runs until read returns 0 at EOF. EINTR is retried, and any other error stops the
    // loop, keeping the output read so far.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);

    int status = 0;
    // It is zeroed so that a failed wait leaves maxRssKb at 0; on Linux, ru_maxrss is in
    // kilobytes.
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.maxRssKb = usage.ru_maxrss;
    // A child ended by a signal counts as failed.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;

    std::istringstream fields(output);
    // Tokens without '=' are skipped; "ms=12.5" sets values["ms"] to 12.5.
    for (std::string field; fields >> field;) {
        const size_t eq = field.find('=');
        if (eq != std::string::npos)
            result.values[field.substr(0, eq)] = std::strtod(field.c_str() + eq + 1, nullptr);
    }
    return result;
}

// For example, 51200 kB gives 50.0 MB.
double mb(double kb) { return kb / 1024.0; }

const char *verdict(double ratio, double goal) { return ratio <= goal ? "goal met" : "GOAL MISSED"; }

// It returns 2 for bad arguments, which keeps them apart from the 1 returned for failed reads.
int usage()
{
    std::fprintf(stderr, "usage: bench_read [--rounds N] [--data DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The internal modes need exact argument counts and are checked before option parsing; any
    // other arguments fall through to the user options.
    if (args.size() == 2 && args[0] == "--generate")
        return generate(args[1]);
    if (args.size() == 3 && args[0] == "--read" && (args[1] == "tarvex" || args[1] == "libgpod"))
        return readOnce(args[1], args[2]);

    int rounds = 5;
    std::string root = TARVEX_BENCH_DATA;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::atoi(args[++i].c_str());
        else if (args[i] == "--data" && i + 1 < args.size())
            root = args[++i];
        else
            return usage();
    }
    if (rounds < 1)
        return usage();

    const std::string self = selfPath();
    const std::string database = databaseOf(root);
    if (!QFile::exists(QString::fromStdString(database))) {
        std::printf("Writing a %d-song database with libgpod into %s (once; it is kept for later runs)...\n",
                    kSongCount, root.c_str());
        std::fflush(stdout);
        if (!runChild(self, {"--generate", root}).ok)
            return 1;
    }

    // Both reads then find the file in the page cache.
    {
        std::ifstream file(database, std::ios::binary);
        std::vector<char> buffer(1 << 20);
        // The last short chunk makes read return false with gcount above 0, so the loop runs once
        // more and stops when nothing is left; the bytes themselves are thrown away.
        while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0) {
        }
    }
    std::printf("Database: %s (%.1f MB)\n", database.c_str(),
                QFile(QString::fromStdString(database)).size() / 1048576.0);
    std::printf("Each read runs in a fresh process; time is the read call alone, peak memory is the process's\n"
                "ru_maxrss (from wait4), the whole process: nothing is subtracted. One warm-up round of each\n"
                "is run first and not counted.\n\n");

    // These are the uncounted warm-up reads: their results are discarded, but a failure still
    // aborts the run.
    const std::string kinds[] = {"tarvex", "libgpod"};
    for (const std::string &kind : kinds) {
        if (!runChild(self, {"--read", kind, root}).ok) {
            std::fprintf(stderr, "bench_read: the %s read failed\n", kind.c_str());
            return 1;
        }
    }

    // Each vector gets one entry per counted round, keyed by "tarvex" or "libgpod".
    std::map<std::string, std::vector<double>> times, peaks, hwms, baselines;
    std::map<std::string, double> counts;
    std::printf("round  Tarvex ms  libgpod ms  ratio   Tarvex peak MB  libgpod peak MB  ratio\n");
    for (int round = 1; round <= rounds; ++round) {
        std::map<std::string, ChildResult> results;
        // Alternate which goes first, so neither always runs right after the other.
        const bool tarvexFirst = round % 2 == 1;
        // Odd rounds run Tarvex then libgpod, and even rounds run libgpod then Tarvex.
        for (const std::string &kind : {tarvexFirst ? kinds[0] : kinds[1], tarvexFirst ? kinds[1] : kinds[0]}) {
            ChildResult result = runChild(self, {"--read", kind, root});
            if (!result.ok) {
                std::fprintf(stderr, "bench_read: the %s read failed\n", kind.c_str());
                return 1;
            }
            times[kind].push_back(result.values["ms"]);
            peaks[kind].push_back(static_cast<double>(result.maxRssKb));
            hwms[kind].push_back(result.values["hwm_kb"]);
            baselines[kind].push_back(result.values["rss_before_kb"]);
            // Only the last round's count is kept; it is checked once, after every round has run.
            counts[kind] = result.values["songs"];
            results[kind] = result;
        }
        // Both kinds have run by this point, so these lookups find real results.
        const double tTarvex = results["tarvex"].values["ms"];
        const double tGpod = results["libgpod"].values["ms"];
        const double mTarvex = static_cast<double>(results["tarvex"].maxRssKb);
        const double mGpod = static_cast<double>(results["libgpod"].maxRssKb);
        std::printf("%5d  %9.1f  %10.1f  %5.3f   %14.1f  %15.1f  %5.3f\n", round, tTarvex, tGpod, tTarvex / tGpod,
                    mb(mTarvex), mb(mGpod), mTarvex / mGpod);
    }

    // The song count is a whole number, so comparing the double with kSongCount exactly is sound.
    if (counts["tarvex"] != kSongCount || counts["libgpod"] != kSongCount) {
        std::fprintf(stderr, "bench_read: the reads found %.0f (Tarvex) and %.0f (libgpod) songs, not %d\n",
                     counts["tarvex"], counts["libgpod"], kSongCount);
        return 1;
    }

    // The verdicts rest on the medians of the counted rounds only; the warm-up reads are not
    // included.
    const double tTarvex = median(times["tarvex"]);
    const double tGpod = median(times["libgpod"]);
    const double mTarvex = median(peaks["tarvex"]);
    const double mGpod = median(peaks["libgpod"]);
    const double bTarvex = median(baselines["tarvex"]);
    const double bGpod = median(baselines["libgpod"]);
    std::printf("\nMedians of %d rounds, %d songs:\n", rounds, kSongCount);
    std::printf("  time:        Tarvex %.1f ms, libgpod %.1f ms, ratio %.3f (goal <= %.2f): %s\n", tTarvex, tGpod,
                tTarvex / tGpod, kTimeGoal, verdict(tTarvex / tGpod, kTimeGoal));
    std::printf("  peak memory: Tarvex %.1f MB, libgpod %.1f MB, ratio %.3f (goal <= %.2f): %s\n", mb(mTarvex),
                mb(mGpod), mTarvex / mGpod, kMemoryGoal, verdict(mTarvex / mGpod, kMemoryGoal));
    // times holds at least one entry because rounds is at least 1, so min_element never gets an
    // empty range.
    const double bestTarvex = *std::min_element(times["tarvex"].begin(), times["tarvex"].end());
    const double bestGpod = *std::min_element(times["libgpod"].begin(), times["libgpod"].end());
    std::printf("  (fastest rounds, less disturbed by other work on the machine: Tarvex %.1f ms, libgpod %.1f ms,"
                " ratio %.3f)\n",
                bestTarvex, bestGpod, bestTarvex / bestGpod);
    std::printf("  (the processes' own high-water marks, VmHWM: Tarvex %.1f MB, libgpod %.1f MB)\n",
                mb(median(hwms["tarvex"])), mb(median(hwms["libgpod"])));
    // These figures subtract each process's resident memory from before the read from its
    // ru_maxrss peak, leaving what the read itself added.
    std::printf("  for information only, not used above: resident memory before the read (the program and its\n"
                "  libraries) Tarvex %.1f MB, libgpod %.1f MB; peak above it Tarvex %.1f MB, libgpod %.1f MB,"
                " ratio %.3f\n",
                mb(bTarvex), mb(bGpod), mb(mTarvex - bTarvex), mb(mGpod - bGpod), (mTarvex - bTarvex) / (mGpod - bGpod));
    return 0;
}
