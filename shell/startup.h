#pragma once

#include "platform/drives.h"

#include <QList>

class clsITunesDB;
namespace platform {
class RuntimeFailure;
}

// The start-up read: reads the database into `db`. On a failure it tells the user what went wrong
// (and, when the program was not started from an iPod, looks for the iPod's drive and opens it in
// the file manager) and returns false: the program then ends.
bool readDatabaseAtStartup(clsITunesDB &db);

// The failure branches of the start-up read, given the drives to search.
void handleStartupFailure(const platform::RuntimeFailure &failure, const QList<platform::DriveInfo> &drives);
