#include "platform/ipodpath.h"

#include <QDir>
#include <QFile>

#include <dirent.h>

namespace platform {

namespace {

// The entry of `folder` named `name`: the exact spelling when it exists, else the first entry
// that matches without regard to case; nullopt when none does (or the folder cannot be read).
std::optional<QString> findEntry(const QString &folder, const QString &name)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    std::optional<QString> match;
    while (const dirent *entry = ::readdir(dir)) {
        const QString entryName = QFile::decodeName(entry->d_name);
        if (entryName == name) {
            match = entryName;
            break;
        }
        if (!match && entryName.compare(name, Qt::CaseInsensitive) == 0)
            match = entryName;
    }
    ::closedir(dir);
    return match;
}

// The components of a path on the iPod, which may be separated by ":", "\\" or "/".
QStringList componentsOf(const QString &ipodPath)
{
    QStringList components;
    qsizetype start = 0;
    for (qsizetype at = 0; at <= ipodPath.size(); ++at) {
        if (at < ipodPath.size() && ipodPath[at] != QLatin1Char('\\') && ipodPath[at] != QLatin1Char(':')
            && ipodPath[at] != QLatin1Char('/'))
            continue;
        if (at > start)
            components.append(ipodPath.mid(start, at - start));
        start = at + 1;
    }
    return components;
}

QString join(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

std::optional<QString> resolveIPodPath(const QString &root, const QString &ipodPath)
{
    const QStringList components = componentsOf(ipodPath);
    for (const QString &component : components) {
        if (component == QLatin1String(".") || component == QLatin1String(".."))
            return std::nullopt;
    }

    QString path = QDir::cleanPath(root);
    bool existing = true;  // once a component is missing, nothing below it can exist
    for (const QString &component : components) {
        std::optional<QString> found;
        if (existing)
            found = findEntry(path, component);
        existing = found.has_value();
        path = join(path, found.value_or(component));
    }
    return path;
}

}  // namespace platform
