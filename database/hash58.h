#pragma once

#include <QByteArray>

namespace platform {
class BinaryFile;
}

// The signature the iPod Classic and the nano 3G and 4G demand of their database ("hash58"): an
// HMAC-SHA1 over the whole file, keyed from the iPod's 64-bit FireWire GUID. The firmware shows an
// empty library when it does not match.
namespace hash58 {

// Header fields (offsets in the database header).
constexpr qint64 kSchemeOffset = 0x30;     // 16-bit hashing scheme; 1 is hash58
constexpr qint64 kSignatureOffset = 0x58;  // the 20 signature bytes
constexpr qint64 kSignatureLength = 20;
// A header shorter than this (the old 0x68-byte ones) has no room for the signature fields.
constexpr qint64 kShortestHeader = 0xBC;

// The 20-byte HMAC key from the GUID's 8 bytes (in the order the GUID is written).
QByteArray keyFromGuid(const QByteArray &guid);

// The signature of a whole database image as it stands (the scheme field is not changed).
// The database id, the 20 bytes at 0x32 and the signature's own bytes count as zero.
QByteArray signatureOf(const QByteArray &image, const QByteArray &key);
QByteArray signatureOf(platform::BinaryFile &file, const QByteArray &key);

// Sets the scheme field to hash58 and stores the signature of the result. The image must be
// complete (every length and count in place) and its header at least kShortestHeader long.
void sign(QByteArray &image, const QByteArray &key);
void sign(platform::BinaryFile &file, const QByteArray &key);

}  // namespace hash58
