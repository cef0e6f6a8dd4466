#pragma once

#include "database/updateresult.h"

class clsITunesDB;

enum class UpdateCommand { ToIPod, Delete };

// The guard in front of adding and deleting songs: a database that did not read as expected, an
// iPod taken for an iPod Shuffle, or one whose database Tarvex cannot sign as it needs is refused,
// and the result says why. A success lets the command go on.
UpdateResult checkUpdateGuard(const clsITunesDB &db, UpdateCommand command);
