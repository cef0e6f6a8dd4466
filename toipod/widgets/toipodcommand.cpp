/*
 * Keeps at most one Copy to iPod window: runToIPodCommand runs the opening checks with the given
 * reader or a local TagLib wrapper, shows a refusal, and otherwise makes the window once and
 * brings it forward.
 */
#include "toipod/widgets/toipodcommand.h"

#include "toipod/clsTagLibMP3Wrapper.h"
#include "toipod/copytoipodrun.h"
#include "toipod/widgets/frmCopyToIPod.h"
#include "ui/presentresult.h"

#include <QPointer>

namespace toipod {

namespace {

// The QPointer turns null when the window is destroyed, so openCopyToIPodWindow then returns null
// and the next command makes a new window.
QPointer<frmCopyToIPod> s_window;

}  // namespace

frmCopyToIPod *openCopyToIPodWindow() { return s_window; }

frmCopyToIPod *runToIPodCommand(QWidget *owner, clsITunesDB &db, std::function<void()> refreshMainView,
                                IMP3TagReader *reader)
{
    clsTagLibMP3Wrapper tagLib;
    const UpdateResult check = checkToIPodCommand(db, reader ? *reader : tagLib);
    if (!check.succeeded) {
        presentUpdateResult(check);
        return nullptr;
    }
    // An open window is reused as it is; the owner and refresh callback of a later call go unused.
    if (!s_window)
        s_window = new frmCopyToIPod(owner, db, std::move(refreshMainView));
    s_window->show();
    s_window->raise();
    s_window->activateWindow();
    return s_window;
}

}  // namespace toipod
