/*
 * Runs a program to its end under QProcess and collects its exit code and both output streams into
 * a CliRun, which can split them into lines.
 */
#include "tests/support/clirun.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace testutil {

QStringList CliRun::lines(const QByteArray &bytes)
{
    QStringList result = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // Text ending in a newline gives an empty last piece, which is dropped; empty input gives an
    // empty list.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

CliRun runProgram(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    CliRun run;
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return run;
    }
    // Closing input at once gives a program that reads standard input end-of-file, so it does not
    // wait for input.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // A program that overruns the time limit is killed and reaped; the run keeps exit code -1
        // and empty streams.
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // A crash leaves the exit code at -1, but the output read so far is kept.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

}  // namespace testutil
