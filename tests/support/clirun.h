#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testutil {

// What a command-line program gave back.
struct CliRun {
    int exitCode = -1;  // -1 when it did not start, crashed or did not end in time
    QByteArray out;
    QByteArray err;

    // The text, one entry per line, without the empty entry after the last newline.
    static QStringList lines(const QByteArray &bytes);
    QStringList outLines() const { return lines(out); }
    QStringList errLines() const { return lines(err); }
    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

// Runs `program` with `arguments` and no input to its end, or for `timeoutMs` at most (-1: no
// limit). A program that cannot start fails the test.
CliRun runProgram(const QString &program, const QStringList &arguments, int timeoutMs = -1);

}  // namespace testutil
