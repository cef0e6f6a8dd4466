#pragma once

#include <QString>
#include <QUrl>

class QIODevice;

namespace platform {

// Fetches `url` into `target` (open for writing), waiting for the end while the window events go
// on. Redirects are followed only where they keep the connection's security (never https to
// http). Returns true when the server answered with the document and all of it was written; false
// on any failure (no connection, an HTTP error status, a write that failed), with the reason in
// `error` when given.
bool downloadToFile(const QUrl &url, QIODevice &target, QString *error = nullptr);

}  // namespace platform
