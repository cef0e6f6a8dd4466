#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

std::optional<QString> g_override;

// The kernel writes a newline in a mapped file's name as "\012"; other characters are verbatim.
QString decodeMapsPath(QByteArray path)
{
    path.replace("\\012", "\n");
    static constexpr char kDeleted[] = " (deleted)";  // the file was replaced while running
    if (path.endsWith(kDeleted))
        path.chop(sizeof kDeleted - 1);
    return QFile::decodeName(path);
}

std::optional<QString> fileOfThisCode()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;
    return mappedFileAt(maps.readAll(), reinterpret_cast<quintptr>(&programFolder));
}

QString realProgramFolder()
{
    if (const std::optional<QString> file = fileOfThisCode())
        return QDir::cleanPath(QFileInfo(*file).absolutePath());
    // Without /proc the platform's own answer is the best there is.
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    return QDir::currentPath();
}

}  // namespace

std::optional<QString> mappedFileAt(const QByteArray &maps, quintptr address)
{
    // Each line: "start-end perms offset dev inode   path", the path from the sixth field on.
    for (const QByteArray &line : maps.split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash <= 0 || space <= dash)
            continue;
        bool okStart = false;
        bool okEnd = false;
        const quintptr start = line.left(dash).toULongLong(&okStart, 16);
        const quintptr end = line.mid(dash + 1, space - dash - 1).toULongLong(&okEnd, 16);
        if (!okStart || !okEnd || address < start || address >= end)
            continue;
        // Skip the four fields after the range; what follows the spaces is the path.
        qsizetype pos = space;
        for (int field = 0; field < 4 && pos >= 0; ++field)
            pos = line.indexOf(' ', pos + 1);
        if (pos < 0)
            return std::nullopt;
        while (pos < line.size() && line.at(pos) == ' ')
            ++pos;
        const QByteArray path = line.mid(pos);
        if (!path.startsWith('/'))
            return std::nullopt;  // anonymous memory, [heap], [stack]...
        return decodeMapsPath(path);
    }
    return std::nullopt;
}

QString programFolder()
{
    if (g_override)
        return *g_override;
    // The program file does not move during a run.
    static const QString folder = realProgramFolder();
    return folder;
}

void setProgramFolder(const QString &folder)
{
    if (folder.isEmpty())
        g_override.reset();
    else
        g_override = QDir::cleanPath(folder);
}

}  // namespace platform
