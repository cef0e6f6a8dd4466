// bench_gui: the main window on the 50,000-song database, offscreen. Times opening "<All Songs>"
// in the song view, each keystroke of a four-letter search, Ctrl+A with its status refresh and a
// sort by Artist, each as a ratio to the time of the database read in the same run.
//
//   bench_gui [--data DIR]
//
// The database is the one bench_read keeps (bench-data/50k in the build folder); when it is
// missing, bench_read writes it first.

#include "bench/median.h"
#include "browser/frmMain.h"
#include "database/clsITunesDB.h"
#include "platform/programfolder.h"
#include "shell/modMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Milliseconds of `step`, with the window's pending events (repaints) included.
double timeOf(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    QCoreApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void report(const char *what, double ms, double readMs, double goal)
{
    const double ratio = ms / readMs;
    std::printf("%-34s %8.1f ms   %5.2f x read   goal <= %.2f x: %s\n", what, ms, ratio, goal,
                ratio <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString root = QStringLiteral(TARVEX_BENCH_DATA);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--data"))
        root = args[2];
    else if (args.size() != 1) {
        std::fprintf(stderr, "usage: bench_gui [--data DIR]\n");
        return 2;
    }
    if (!QFile::exists(root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"))) {
        std::printf("Writing the 50,000-song database with bench_read (once)...\n");
        std::fflush(stdout);
        if (QProcess::execute(QStringLiteral(TARVEX_BENCH_READ), {QStringLiteral("--generate"), root}) != 0)
            return 1;
    }

    // The settings (defaults) live in a folder of this run; the iPod is the benchmark's.
    QTemporaryDir programFolder;
    platform::setProgramFolder(programFolder.path());
    setIPodRoot(root);

    std::vector<double> reads;
    for (int round = 0; round < 3; ++round) {
        reads.push_back(timeOf([&root] {
            clsITunesDB db(root);
            db.parseDBFile();
        }));
    }
    const double readMs = median(reads);

    frmMain window;
    if (!window.beginITunesDBParse())
        return 1;
    window.resize(1024, 700);
    window.show();
    QCoreApplication::processEvents();
    std::printf("Database read (median of 3): %.1f ms, %d songs, %d playlists\n\n", readMs,
                window.iTunesDB()->nbrIPodSongs, window.iTunesDB()->nbrIPodPlaylists);

    std::vector<double> opens;
    for (int round = 0; round < 3; ++round)
        opens.push_back(timeOf([&window] { window.displayPlaylistSongs(0); }));
    report("Open <All Songs> (median of 3)", median(opens), readMs, 1.0);

    window.activateSearch(true);
    QCoreApplication::processEvents();  // the panel's own layout and paint are not a keystroke's
    auto *title = window.findChild<QLineEdit *>(QStringLiteral("txtTitle"));
    auto *list = window.findChild<QAbstractItemView *>(QStringLiteral("grdMusicDetails"));
    const QAbstractItemModel *rows = list->model();
    // Every prefix of "plan" matches thousands of titles ("Plain Title", "Ça plane pour moi").
    const QString word = QStringLiteral("plan");
    for (QChar letter : word) {
        const double ms = timeOf([&] { QTest::keyClicks(title, QString(letter)); });
        const QByteArray what = QStringLiteral("Search keystroke '%1' (%2 rows)")
                                    .arg(letter)
                                    .arg(rows->rowCount())
                                    .toUtf8();
        report(what.constData(), ms, readMs, 0.25);
    }
    window.activateSearch(false);
    QCoreApplication::processEvents();

    const double selectAll = timeOf([list] { QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier); });
    std::printf("  (%s)\n", qPrintable(window.findChild<QLabel *>(QStringLiteral("Panel2"))->text()));
    report("Ctrl+A with the status refresh", selectAll, readMs, 0.25);

    const double sort = timeOf([&window] { window.columnHeaderClick(2); });
    report("Sort by Artist (all selected)", sort, readMs, 1.0);
    return 0;
}
