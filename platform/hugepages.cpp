#include "platform/hugepages.h"

#include <cstdlib>

#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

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
    ::madvise(data, whole, MADV_HUGEPAGE);  // advice: a refusal is fine
    return data;
}

void releaseTableMemory(void *data) { std::free(data); }

}  // namespace platform
