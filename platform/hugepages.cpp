#include "platform/hugepages.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

void adviseHugePagesWithin(void *block, std::size_t bytes)
{
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);  // advice: a refusal is fine
}

}  // namespace

void *allocateTableMemory(std::size_t bytes)
{
    if (bytes < kHugePage) {
        if (void *data = std::malloc(bytes ? bytes : 1))
            return data;
        throw std::bad_alloc();
    }
    if (bytes > static_cast<std::size_t>(-1) - kHugePage)
        throw std::bad_alloc();
    const std::size_t whole = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void *data = std::aligned_alloc(kHugePage, whole);
    if (!data)
        throw std::bad_alloc();
    adviseHugePagesWithin(data, whole);
    return data;
}

void releaseTableMemory(void *data) { std::free(data); }

std::size_t reserveHeapForOneRead(std::size_t bytes)
{
#if defined(__GLIBC__)
    // The C library's largest threshold for taking a block from the heap rather than mapping it.
    constexpr std::size_t kLargestHeapBlock = std::size_t(32) << 20;
    constexpr std::size_t kLargestReserve = std::size_t(1) << 30;
    bytes = std::min(bytes, kLargestReserve);
    if (bytes < kHugePage)
        return 0;
    // Blocks up to 32 MB (the song table among them) come from the heap, and a freed heap is kept.
    if (::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapBlock)) == 0 || ::mallopt(M_TRIM_THRESHOLD, INT_MAX) == 0)
        return 0;
    // Taken in blocks the heap grows for, advised, then freed into the heap's free top.
    std::vector<void *> blocks;
    std::size_t reserved = 0;
    while (reserved < bytes) {
        const std::size_t size = std::min(bytes - reserved, kLargestHeapBlock - kHugePage);
        void *block = std::malloc(size);
        if (!block)
            break;
        adviseHugePagesWithin(block, size);
        blocks.push_back(block);
        reserved += size;
    }
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
        std::free(*block);
    return reserved;
#else
    (void)bytes;
    return 0;
#endif
}

}  // namespace platform
