#pragma once

#include <functional>

class IMP3TagReader;
class QWidget;
class clsITunesDB;
class frmCopyToIPod;

namespace toipod {

// The main window's To iPod command: the opening checks (updates allowed, no Shuffle, the tag
// reader usable), a refusal shown in its message box; then the Copy to iPod window, or the open
// one shown again with its list. `refreshMainView` rebuilds the main window's view after a run.
// Returns the window shown, or null when a check refused. `reader` replaces the TagLib reader in
// the check (tests).
frmCopyToIPod *runToIPodCommand(QWidget *owner, clsITunesDB &db, std::function<void()> refreshMainView,
                                IMP3TagReader *reader = nullptr);

// The Copy to iPod window while it is open, else null.
frmCopyToIPod *openCopyToIPodWindow();

}  // namespace toipod
