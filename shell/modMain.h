#pragma once

#include <QString>

#include <optional>

class clsITunesDB;

// The one database object of the run, shared by everything that reads or updates the iPod.
extern clsITunesDB *currentITunesDB;

// The iPod's root folder, derived from the program's folder (see platform/ipodroot.h), with or
// without a trailing "/" ("/" itself keeps it).
QString getIPodRoot(bool withTrailingBackslash);
// Fixes the iPod root, in place of the one derived from the program's folder (command line
// --ipod, tests). An empty text restores the derivation.
void setIPodRoot(const QString &root);

// True when the program's folder lies on a network file system.
bool runningFromShare();
// Tests only: makes runningFromShare() answer `value`; std::nullopt restores the real answer.
void setRunningFromShareOverride(std::optional<bool> value);
