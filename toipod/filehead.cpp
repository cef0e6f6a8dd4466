/*
 * Hashes a file head's bytes with qHashBits and a fixed seed.
 */
#include "toipod/filehead.h"

#include <QHash>

size_t filehead::hash(const QByteArray &head)
{
    return qHashBits(head.constData(), static_cast<size_t>(head.size()), 0x7a72);
}
