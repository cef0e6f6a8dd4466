#pragma once

class clsITunesDB;

enum class UpdateCommand { ToIPod, Delete };

// The guard in front of adding and deleting songs: a database that did not read as expected, or
// an iPod taken for an iPod Shuffle, is refused with a message. True when the command may go on.
bool passesUpdateGuard(const clsITunesDB &db, UpdateCommand command);
