// bench_start: how fast tarvex-cli starts, as whole processes.
//
//   bench_start [--runs N] [--data DIR]
//
// 1. `tarvex-cli --ipod R info` on a 20-song iPod against the yardstick, a program of a few lines
//    that makes a QCoreApplication and reads the same database file: alternately, N runs each
//    (default 20), medians compared. Goal: at most 1.3 times the yardstick.
// 2. `tarvex-cli --ipod DIR info` on the 50,000-song database that bench_read keeps (DIR, default
//    bench-data/50k in the build folder; bench_read writes it when it is missing), the whole
//    process, against libgpod's parse of the same file (itdb_parse_file in a process of bench_read's,
//    the parse call alone). Goal: at most 0.15 times libgpod's parse.

#include "bench/median.h"
#include "tools/dbbuilder/dbbuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Milliseconds from the start of `program` to its end; -1 when it failed. `output` gets its stdout.
double runTime(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (output)
        *output = process.readAllStandardOutput();
    return ms;
}

bool writeSmallIPod(const QString &root)
{
    if (!QDir().mkpath(root + QStringLiteral("/iPod_Control/iTunes")))
        return false;
    QList<dbbuilder::BuiltSong> songs;
    for (int i = 0; i < 20; ++i) {
        dbbuilder::BuiltSong song;
        song.id = 100 + i;
        song.title = QStringLiteral("Song %1").arg(i);
        song.artist = QStringLiteral("Artist %1").arg(i % 4);
        song.album = QStringLiteral("Album %1").arg(i % 3);
        song.genre = QStringLiteral("Rock");
        song.filetype = QStringLiteral("MPEG audio file");
        song.location = QStringLiteral(":iPod_Control:Music:F00:S%1.mp3").arg(i);
        song.lengthMs = 180000 + 1000 * static_cast<quint32>(i);
        song.sizeBytes = 4000000;
        songs << song;
    }
    QFile database(root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"));
    return database.open(QIODevice::WriteOnly)
           && database.write(dbbuilder::buildDatabase(songs, {{QStringLiteral("Mix"), {100, 101, 102}}}, dbbuilder::Layout::Modern)) > 0;
}

const char *verdict(double ratio, double goal) { return ratio <= goal ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 20;
    QString data = QStringLiteral(TARVEX_BENCH_DATA);
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--data") && i + 1 < args.size())
            data = args[++i];
        else
            runs = 0;
    }
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_start [--runs N] [--data DIR]\n");
        return 2;
    }

    QTemporaryDir work;
    const QString small = work.path() + QStringLiteral("/ipod");
    if (!work.isValid() || !writeSmallIPod(small)) {
        std::fprintf(stderr, "bench_start: cannot write the 20-song iPod\n");
        return 1;
    }
    const QString cli = QStringLiteral(TARVEX_CLI);
    const QString yardstick = QStringLiteral(TARVEX_YARDSTICK);
    const QStringList cliInfo{QStringLiteral("--ipod"), small, QStringLiteral("info")};
    const QStringList yardstickRead{small + QStringLiteral("/iPod_Control/iTunes/iTunesDB")};
    // One of each first, uncounted: both then find their libraries in the page cache.
    if (runTime(cli, cliInfo) < 0 || runTime(yardstick, yardstickRead) < 0) {
        std::fprintf(stderr, "bench_start: tarvex-cli info or the yardstick failed\n");
        return 1;
    }
    std::vector<double> cliTimes, yardstickTimes;
    for (int run = 0; run < runs; ++run) {
        const bool cliFirst = run % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == cliFirst)
                cliTimes.push_back(runTime(cli, cliInfo));
            else
                yardstickTimes.push_back(runTime(yardstick, yardstickRead));
        }
    }
    const double smallRatio = median(cliTimes) / median(yardstickTimes);
    std::printf("20-song iPod, whole processes, median of %d: tarvex-cli info %.1f ms, QtCore yardstick %.1f ms, "
                "ratio %.2f (goal: at most 1.3, %s)\n",
                runs, median(cliTimes), median(yardstickTimes), smallRatio, verdict(smallRatio, 1.3));

    const QString bigDatabase = data + QStringLiteral("/iPod_Control/iTunes/iTunesDB");
    if (!QFile::exists(bigDatabase)) {
        std::printf("Writing the 50,000-song database with libgpod into %s (once)...\n", qPrintable(data));
        std::fflush(stdout);
        if (runTime(QStringLiteral(TARVEX_BENCH_READ), {QStringLiteral("--generate"), data}) < 0) {
            std::fprintf(stderr, "bench_start: bench_read could not write the database\n");
            return 1;
        }
    }
    const QStringList bigInfo{QStringLiteral("--ipod"), data, QStringLiteral("info")};
    const QStringList gpodParse{QStringLiteral("--read"), QStringLiteral("libgpod"), data};
    runTime(cli, bigInfo);
    runTime(QStringLiteral(TARVEX_BENCH_READ), gpodParse);
    const int bigRuns = std::max(5, runs / 4);
    std::vector<double> bigCli, gpod;
    static const QRegularExpression parseMs(QStringLiteral("\\bms=([0-9.]+)"));
    for (int run = 0; run < bigRuns; ++run) {
        bigCli.push_back(runTime(cli, bigInfo));
        QByteArray output;
        if (runTime(QStringLiteral(TARVEX_BENCH_READ), gpodParse, &output) < 0)
            return 1;
        const QRegularExpressionMatch match = parseMs.match(QString::fromUtf8(output));
        gpod.push_back(match.hasMatch() ? match.captured(1).toDouble() : -1);
    }
    const double bigRatio = median(bigCli) / median(gpod);
    std::printf("50,000-song iPod, median of %d: the whole tarvex-cli info process %.1f ms, libgpod's parse %.1f ms, "
                "ratio %.3f (goal: at most 0.15, %s)\n",
                bigRuns, median(bigCli), median(gpod), bigRatio, verdict(bigRatio, 0.15));
    return 0;
}
