#pragma once

#include <QString>

namespace platform {

// The desktop's "open": a local folder in the file manager, or an http/https address in the browser.
class IDesktop {
public:
    virtual ~IDesktop() = default;
    // Returns false when the request was refused (any other kind of address) or failed.
    virtual bool open(const QString &folderOrUrl) = 0;
};

// The installed desktop; until one is installed, requests are written to stderr and refused.
IDesktop &desktop();
void installDesktop(IDesktop *desktop);

// True for an existing local folder path or an http/https address: the only things we ever open.
bool isOpenable(const QString &folderOrUrl);
// True for an http or https address with a host.
bool isWebAddress(const QString &text);

}  // namespace platform
