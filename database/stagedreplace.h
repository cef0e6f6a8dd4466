#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` in one rename: the new content is written and flushed
// beside it as "<path>.tarvex-new" first, so the file is never seen half-written. On a failure the
// file stays as it was, the staged copy is removed, and the failure is thrown on.
void replaceByStagedCopy(const QString &path, const QByteArray &bytes);
