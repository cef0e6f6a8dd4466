#pragma once

#include "common/viewselection.h"

#include <QList>
#include <QtGlobal>

// The main window's commands whose work lies in other subsystems. The window only names them; the
// program's start connects each to the subsystem that carries it out and makes it available.
enum class MainCommand {
    Transfer,   // copy the selection to the PC: "To PC", "Transfer...", the "transfer" double-click
    M3UExport,  // "Create Winamp-type playlist"
    ToIPod,     // "To iPod"
    Play,       // "Play", the "play" double-click
    Options,    // "Tools" > "Options..."
    Delete,     // "Delete"
};
inline constexpr int kMainCommandCount = 6;
