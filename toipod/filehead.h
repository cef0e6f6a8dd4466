#pragma once

#include <QByteArray>
#include <QtGlobal>

// Two music files hold the same song when they have the same size and the same first 64 KB; the
// tag reader keeps those bytes of the file it read, so the comparison needs no second read.
namespace filehead {

constexpr qint64 kBytes = 64 * 1024;

// How many bytes the head of a file of `size` bytes has.
constexpr qint64 lengthFor(qint64 size)
{
    return qMin(size, kBytes);
}

// A 64-bit hash of a file's head, the same for the same bytes within one run.
size_t hash(const QByteArray &head);

}  // namespace filehead
