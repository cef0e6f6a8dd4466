#pragma once

#include <QString>

namespace platform {

// Where the system describes its mounts and devices. The program reads the real ones; tests point
// the lookups at made-up tables.
struct SystemTables {
    QString sysRoot = QStringLiteral("/sys");
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
};
const SystemTables &systemTables();
void setSystemTables(const SystemTables &tables);

// The serial number of the USB device that holds the file system `path` lies on: the block device
// mounted there (from the mount table), followed up through sysfs to the USB device above it and
// its `serial` attribute, which any user may read. Empty when the file system is not on a USB
// device (or has no serial). Nothing outside `tables.sysRoot` is read from sysfs.
QString usbSerialNumberOf(const QString &path, const SystemTables &tables = systemTables());

}  // namespace platform
