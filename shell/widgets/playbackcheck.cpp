/*
 * Asks `missingComponent` until it reports nothing missing, and a static flag then skips the check
 * for the rest of the run; each failure opens the missing-file window modally.
 */
#include "shell/widgets/playbackcheck.h"

#include "shell/widgets/frmFileNeeded.h"

bool ensurePlaybackComponents(QWidget *owner, const std::function<QString()> &missingComponent)
{
    static bool present = false;
    if (present)
        return true;
    const QString missing = missingComponent();
    if (missing.isEmpty()) {
        present = true;
        return true;
    }
    frmFileNeeded window(missing, owner);
    window.exec();
    return false;
}
