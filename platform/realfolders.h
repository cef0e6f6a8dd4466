#pragma once

#include <QString>

namespace platform {

// Makes the folder `path` and every missing folder between it and `root` (`path` lies below
// `root`), each as a real folder inside the one before: a component that is a symbolic link or a
// file is refused (RuntimeFailure PathFileAccess), never followed, so nothing is made outside
// `root`. Existing real folders are kept.
void makeRealFoldersBelow(const QString &root, const QString &path);

}  // namespace platform
