#pragma once

#include "platform/runtimefailure.h"

#include <QString>

namespace platform {

// The classic title of an error number ("Path not found" for 76).
QString errorTitle(int number);

// "<title>: <action> <path>", with the system's reason in parentheses when there is one; the
// failure names `path` as its file.
RuntimeFailure makeFailure(int number, const QString &action, const QString &path, const QString &reason = {});

// A failure from errno after a system call on `path`. A missing entry is "file not found" when its
// folder exists and "path not found" when it does not.
RuntimeFailure failureFromErrno(int error, const QString &action, const QString &path);

}  // namespace platform
