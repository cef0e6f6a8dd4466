#pragma once

#include "platform/desktop.h"

namespace platform {

// QDesktopServices: local folders in the file manager, http/https addresses in the browser.
class QtDesktop : public IDesktop {
public:
    bool open(const QString &folderOrUrl) override;
};

}  // namespace platform
