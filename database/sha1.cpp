/*
 * Computes SHA-1 and HMAC-SHA1 digests, sending whole 64-byte blocks through the x86 SHA
 * instructions when the processor has them and through QCryptographicHash otherwise. The choice is
 * made once per process by usesShaInstructions(). A Sha1 built without the instructions holds a
 * QCryptographicHash and forwards every call to it, so compress() is reached only on the
 * instruction path. On that path addData() keeps up to 63 leftover bytes in m_pending and
 * compresses every full block into m_state, and result() pads and finishes the digest. HmacSha1
 * keys an inner Sha1 at construction and wraps its digest in an outer one in result().
 */
#include "database/sha1.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Defined only for x86 builds; it gates both the instruction code below and compress()'s call into
// it.
#define TARVEX_SHA_INSTRUCTIONS 1
#endif

namespace {

#ifdef TARVEX_SHA_INSTRUCTIONS

// Four rounds; the round function is an immediate operand, hence the template.
template <int Function>
__attribute__((target("sha,sse4.1"))) inline __m128i fourRounds(__m128i abcd, __m128i e)
{
    return _mm_sha1rnds4_epu32(abcd, e, Function);
}

// Message words 4 * group .. 4 * group + 3 of a block. They are big-endian in the message, and the
// instructions want the first of them in the top lane.
__attribute__((target("sha,sse4.1"))) inline __m128i loadWords(const unsigned char *block, int group)
{
    const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * group)), byteOrder);
}

__attribute__((target("sha,sse4.1"))) void compressWithShaInstructions(std::uint32_t state[5],
                                                                       const unsigned char *data,
                                                                       qsizetype blocks)
{
    // The state words are shuffled into the lane order the instructions work in and shuffled back
    // the same way before the store, so state[] keeps its plain order; E sits alone in the top
    // lane.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    // Each pass consumes one 64-byte block as 20 groups of four rounds, then adds the block's
    // result to the state saved at its start.
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e0;
        __m128i w[4];  // w[g % 4] holds the message words 4g..4g+3 of the current group
        w[0] = loadWords(data, 0);
        __m128i previous = abcd;  // abcd before the latest four rounds; its A becomes the next E
        // Group 0 adds E to its words directly; every later group derives E from the A of the abcd
        // that came before the previous four rounds.
        abcd = fourRounds<0>(abcd, _mm_add_epi32(e0, w[0]));
        for (int group = 1; group < 20; ++group) {
            // Only four groups of words are live at once: for group g, w[g % 4] still holds group
            // g-4, and the other three hold g-3, g-2 and g-1, which is exactly what the expansion
            // needs before it overwrites that slot.
            __m128i &words = w[group % 4];
            if (group < 4) {
                words = loadWords(data, group);
            } else {
                // W[t] = rol1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]), four at a time.
                words = _mm_sha1msg2_epu32(
                    _mm_xor_si128(_mm_sha1msg1_epu32(words, w[(group + 1) % 4]), w[(group + 2) % 4]),
                    w[(group + 3) % 4]);
            }
            const __m128i e = _mm_sha1nexte_epu32(previous, words);
            previous = abcd;
            // Group 0 ran before the loop, so groups 1 to 4 use round function 0, 5 to 9 function
            // 1, 10 to 14 function 2 and 15 to 19 function 3.
            switch (group / 5) {
            case 0: abcd = fourRounds<0>(abcd, e); break;
            case 1: abcd = fourRounds<1>(abcd, e); break;
            case 2: abcd = fourRounds<2>(abcd, e); break;
            default: abcd = fourRounds<3>(abcd, e); break;
            }
        }
        // One sha1nexte turns the A from four rounds back into the block's final E and adds the E
        // saved at the block's start.
        e0 = _mm_sha1nexte_epu32(previous, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_shuffle_epi32(abcd, 0x1B));
    // E is read back from lane 3, where it was loaded.
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

bool processorHasShaInstructions()
{
    // The code needs the SSSE3 byte shuffle and the SSE4.1 extract as well as the SHA
    // instructions, so all three must be present; leaf 7 is queried only once leaf 1 has answered.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const bool ssse3 = ecx & (1u << 9);
    const bool sse41 = ecx & (1u << 19);
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    const bool sha = ebx & (1u << 29);
    return ssse3 && sse41 && sha;
}

#else

bool processorHasShaInstructions()
{
    return false;
}

#endif

}  // namespace

bool Sha1::usesShaInstructions()
{
    // Computed on the first call and reused by every later one.
    static const bool uses = processorHasShaInstructions();
    return uses;
}

Sha1::Sha1()
    : m_state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u}
{
    // The portable hash is created only when the instructions are missing; whether m_portable is
    // set is what routes addData() and result().
    if (!usesShaInstructions())
        m_portable.emplace(QCryptographicHash::Sha1);
}

void Sha1::compress(const unsigned char *blocks, qsizetype count)
{
#ifdef TARVEX_SHA_INSTRUCTIONS
    compressWithShaInstructions(m_state, blocks, count);
#else
    // Without the instructions every Sha1 has m_portable set, so this body is never reached.
    Q_UNUSED(blocks);
    Q_UNUSED(count);
#endif
}

void Sha1::addData(const char *data, qsizetype length)
{
    if (m_portable) {
        m_portable->addData(QByteArrayView(data, length));
        return;
    }
    auto bytes = reinterpret_cast<const unsigned char *>(data);
    m_totalLength += static_cast<std::uint64_t>(length);
    // Bytes first top up a partly filled block; with 60 pending and 10 given, 4 complete the
    // block, it is compressed, and the remaining 6 fall through to the code below.
    if (m_pendingLength > 0) {
        const qsizetype taken = std::min<qsizetype>(64 - m_pendingLength, length);
        std::memcpy(m_pending + m_pendingLength, bytes, static_cast<size_t>(taken));
        m_pendingLength += taken;
        bytes += taken;
        length -= taken;
        if (m_pendingLength < 64)
            return;
        compress(m_pending, 1);
        m_pendingLength = 0;
    }
    // Whole blocks are compressed straight from the caller's buffer; fewer than 64 bytes remain
    // and are kept in m_pending.
    const qsizetype whole = length / 64;
    if (whole > 0)
        compress(bytes, whole);
    m_pendingLength = length - whole * 64;
    std::memcpy(m_pending, bytes + whole * 64, static_cast<size_t>(m_pendingLength));
}

QByteArray Sha1::result()
{
    if (m_portable)
        return m_portable->result();
    // Padding: a one bit, zeros up to 56 bytes into a block, then the length in bits (big-endian).
    const std::uint64_t bits = m_totalLength * 8;
    // Room for two blocks, for the case where the length field no longer fits after the 0x80 byte.
    unsigned char tail[128] = {};
    std::memcpy(tail, m_pending, static_cast<size_t>(m_pendingLength));
    tail[m_pendingLength] = 0x80;
    // With 55 pending bytes the 0x80 lands at byte 55 and the length fills bytes 56 to 63 of one
    // block; with 56 pending the tail grows to 128 bytes and the length ends at byte 127.
    const qsizetype tailLength = m_pendingLength < 56 ? 64 : 128;
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    compress(tail, tailLength / 64);
    QByteArray digest(20, Qt::Uninitialized);
    // Each state word is written big-endian, most significant byte first.
    for (int word = 0; word < 5; ++word) {
        for (int i = 0; i < 4; ++i)
            digest[4 * word + i] = static_cast<char>(m_state[word] >> (24 - 8 * i));
    }
    return digest;
}

HmacSha1::HmacSha1(const QByteArray &key)
{
    constexpr int kBlock = 64;
    QByteArray block = key;
    // Keys longer than a block are hashed down to 20 bytes first; shorter ones, including an empty
    // key, are padded with zeros to 64 bytes.
    if (block.size() > kBlock) {
        Sha1 keyHash;
        keyHash.addData(block);
        block = keyHash.result();
    }
    block.append(QByteArray(kBlock - block.size(), '\0'));
    QByteArray innerPad(kBlock, Qt::Uninitialized);
    m_outerPad.resize(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        // These are the inner and outer pad bytes of RFC 2104, each applied to the zero-padded
        // key.
        innerPad[i] = static_cast<char>(block.at(i) ^ 0x36);
        m_outerPad[i] = static_cast<char>(block.at(i) ^ 0x5C);
    }
    // The inner hash starts with the inner pad, so later addData() calls extend it; the outer pad
    // waits until result().
    m_inner.addData(innerPad);
}

QByteArray HmacSha1::result()
{
    Sha1 outer;
    outer.addData(m_outerPad);
    // This spends m_inner, so an HmacSha1 gives a single digest.
    outer.addData(m_inner.result());
    return outer.result();
}
