#pragma once

#include "common/usermessage.h"
#include "platform/drives.h"

#include <QList>

#include <functional>

class clsITunesDB;
namespace platform {
class RuntimeFailure;
}

// Receives, in order, the messages the user is to see; the front end presents them (a message box,
// standard error). They come one by one because the drive search happens between two of them.
using MessageSink = std::function<void(const UserMessage &)>;

// The start-up read: reads the database into `db`. On a failure it tells `tell` what went wrong
// (and, when the program was not started from an iPod, looks for the iPod's drive and opens it in
// the file manager) and returns false: the program then ends.
bool readDatabaseAtStartup(clsITunesDB &db, const MessageSink &tell);

// The failure branches of the start-up read, given the drives to search.
void handleStartupFailure(const platform::RuntimeFailure &failure, const QList<platform::DriveInfo> &drives,
                          const MessageSink &tell);
