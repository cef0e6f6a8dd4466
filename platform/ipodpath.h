#pragma once

#include <QString>

#include <optional>

namespace platform {

// Turns an iPod path as the database and the program write them ("\iPod_Control\Music\F03\A.mp3",
// ":iPod_Control:Music:F03:A.mp3", "ipod_control\itunes\itunesdb", also with "/") into a real path
// below `root`. Each component that exists is matched without regard to case (the iPod's FAT32 is
// case-insensitive, our test folders are not); components that do not exist keep the case given.
// Empty components are dropped. A path with a ".." or "." component is refused (nullopt), so a
// resolved path never leaves the root.
std::optional<QString> resolveIPodPath(const QString &root, const QString &ipodPath);

}  // namespace platform
