#include "platform/usbserial.h"

#include "platform/mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

SystemTables &tablesInUse()
{
    static SystemTables tables;
    return tables;
}

QString readAttribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(256)).trimmed();
}

}  // namespace

const SystemTables &systemTables() { return tablesInUse(); }

void setSystemTables(const SystemTables &tables) { tablesInUse() = tables; }

QString usbSerialNumberOf(const QString &path, const SystemTables &tables)
{
    const QString realPath = QFileInfo(path).canonicalFilePath();
    const std::optional<MountEntry> mount = mountHolding(realPath.isEmpty() ? path : realPath,
                                                         readMountTable(tables.mountInfo));
    if (!mount || !mount->source.startsWith(QLatin1String("/dev/")))
        return {};
    // "/dev/disk/by-label/IPOD" and the like name the device through a link.
    const QString device = QFileInfo(mount->source).canonicalFilePath();
    const QString deviceName = QFileInfo(device.isEmpty() ? mount->source : device).fileName();
    const QString sysRoot = QFileInfo(tables.sysRoot).canonicalFilePath();
    if (deviceName.isEmpty() || sysRoot.isEmpty())
        return {};

    // /sys/class/block/<name> links to the device's place in the tree: a partition below its disk,
    // below the SCSI host, below the USB interface, below the USB device that has the serial.
    QString node = QFileInfo(sysRoot + QStringLiteral("/class/block/") + deviceName).canonicalFilePath();
    while (node.startsWith(sysRoot + QLatin1Char('/'))) {
        if (QFileInfo::exists(node + QStringLiteral("/idVendor")) && QFileInfo::exists(node + QStringLiteral("/serial")))
            return readAttribute(node + QStringLiteral("/serial"));
        node = QFileInfo(node).path();
    }
    return {};
}

}  // namespace platform
