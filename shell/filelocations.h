#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The download location of `filename` in a locations file: lines in pairs, a file name followed by
// the line that holds its location. Names compare without regard to case and the last pair for a
// name wins. A name on the last line, with no line after it, gives no location. Lines may end in
// CR LF. std::nullopt when no pair names the file.
std::optional<QString> findFileLocation(const QByteArray &locationsFile, const QString &filename);
