#pragma once

#include <QStringList>
#include <QTextStream>

// Runs one command line (without the program name) and returns the exit code: 0 on success,
// 1 on a failure (its message has gone to `err`), 2 on a usage error. Made for one call per process:
// it sets the heap up for one large read, and a database that was only read is not freed.
int runCli(const QStringList &arguments, QTextStream &out, QTextStream &err);
