#include "shell/filelocations.h"

#include <QList>

std::optional<QString> findFileLocation(const QByteArray &locationsFile, const QString &filename)
{
    QList<QByteArray> lines = locationsFile.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the end of the last line, not a line
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }

    std::optional<QString> location;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (QString::fromUtf8(lines[i]).compare(filename, Qt::CaseInsensitive) != 0)
            continue;
        if (i + 1 == lines.size())
            break;
        location = QString::fromUtf8(lines[i + 1]);
        ++i;  // reading goes on after the location line
    }
    return location;
}
