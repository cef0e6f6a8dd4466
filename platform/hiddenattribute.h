#pragma once

#include <QString>

namespace platform {

enum class HiddenAttributeResult {
    Set,          // the file's FAT attributes are now "hidden" alone
    NotFat,       // the file system has no such attributes: nothing done
    Unsupported,  // a FAT file system whose driver offers no attribute call (fusefat): nothing done
};

// Gives `path` the FAT attribute "hidden" and clears the others (read-only, system, archive) where
// the file lies on a FAT file system. Throws platform::RuntimeFailure when the file system refuses.
HiddenAttributeResult setHiddenAttributeAlone(const QString &path);

}  // namespace platform
