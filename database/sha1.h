#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdint>
#include <optional>

// SHA-1 and HMAC-SHA1 for signing whole databases. A 50,000-song database is some 75 MB, and
// QtCore's SHA-1 takes about twice as long over it as writing the file does; where the processor
// has the SHA instructions (most x86 processors since 2017), the blocks go through them, several
// times faster. Elsewhere QtCore's SHA-1 does the work. Both give the same digest.
class Sha1
{
public:
    Sha1();
    void addData(const char *data, qsizetype length);
    void addData(const QByteArray &data) { addData(data.constData(), data.size()); }
    QByteArray result();  // the 20-byte digest; the object is spent afterwards

    // Whether the SHA instructions are used on this processor.
    static bool usesShaInstructions();

private:
    void compress(const unsigned char *blocks, qsizetype count);

    std::optional<QCryptographicHash> m_portable;  // set where the instructions are missing
    std::uint32_t m_state[5];
    std::uint64_t m_totalLength = 0;
    unsigned char m_pending[64];
    qsizetype m_pendingLength = 0;
};

// HMAC (RFC 2104) over SHA-1.
class HmacSha1
{
public:
    explicit HmacSha1(const QByteArray &key);
    void addData(const char *data, qsizetype length) { m_inner.addData(data, length); }
    void addData(const QByteArray &data) { m_inner.addData(data); }
    QByteArray result();

private:
    QByteArray m_outerPad;
    Sha1 m_inner;
};
