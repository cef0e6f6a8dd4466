#pragma once

#include "common/usermessage.h"

#include <QString>

// Where an update of the iPod's database stopped, or which step left a notice behind a success.
// A new check or failure gets a value of its own here and a text where it is made.
enum class UpdateStep {
    None,               // nothing went wrong
    NothingToDo,        // no songs named or queued: nothing was touched
    UpdatesDisallowed,  // the database did not read as expected
    IPodShuffle,        // the iPod is taken for an iPod Shuffle
    SigningUnavailable, // the iPod needs a signature Tarvex cannot make (its scheme, or no GUID found)
    NoTitle,            // a song to be added has no title
    TooLarge,           // a song to be added is larger than the database can record
    UpdateInProgress,   // this object is running an update already (one started from its progress events)
    LockedByAnother,    // another program (or object) holds the update lock, or the lock file cannot be made
    DatabaseChanged,    // the database file changed on disk since it was read
    Assemble,           // building the new database in the temporary file
    CopySongFile,       // copying a song file onto the iPod
    Swap,               // putting the new database in place
    TidyUp,             // after the swap: deleting song files, following the On-The-Go list
    TagReaderMissing,   // the MP3 tag reader cannot be used: nothing can be added
    TooManySongs,       // more songs given at once than one run copies
    NotEnoughSpace,     // the iPod would be left with too little free space
};

// What an update (or the guard in front of it) did, for the front end to present: whether it
// succeeded, the text the user is to see with the kind of box it belongs in, the step that failed
// and the file concerned. A success may carry a notice (something after the swap went wrong).
struct [[nodiscard]] UpdateResult {
    bool succeeded = true;
    UpdateStep step = UpdateStep::None;
    UserMessage message;
    QString file;  // the file the failure concerns, when there is one

    static UpdateResult success() { return {}; }
    static UpdateResult successWithNotice(UpdateStep step, MessageKind kind, const QString &text, const QString &file = {})
    {
        return {true, step, {kind, text}, file};
    }
    static UpdateResult failure(UpdateStep step, MessageKind kind, const QString &text, const QString &file = {})
    {
        return {false, step, {kind, text}, file};
    }
    // A refusal with nothing to tell (the caller has already said why, or nothing was asked for).
    static UpdateResult silentFailure(UpdateStep step) { return {false, step, {}, {}}; }
};
