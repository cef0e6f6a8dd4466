#pragma once

#include <cstddef>
#include <new>

namespace platform {

// Memory for a large table filled once (the song table of a big database), backed by huge pages
// where the system allows it. Otherwise each 4 KB page costs a page fault when it is first
// written, and faults are dear, above all on virtual machines. A block of 2 MB or more starts on
// a 2 MB boundary and is rounded up to whole 2 MB pages, so that none of it is left to small
// pages; a smaller one is plain memory. The advice may be refused: then nothing changes but speed.
// Freed with releaseTableMemory.
void *allocateTableMemory(std::size_t bytes);
void releaseTableMemory(void *data);

// For a process that does one large read and ends (tarvex-cli): grows the heap by about `bytes`
// at once, advises its 2 MB-aligned part for huge pages, and keeps what is freed from then on
// instead of handing it back. The tens of thousands of small blocks a big database's texts take
// then come from memory faulted in 2 MB at a time, not 4 KB at a time. It fixes the C library's
// heap thresholds for the rest of the process, which suits one command but not a program that
// runs for hours: the window program does not call it. Without the GNU C library it does nothing.
// Returns the bytes reserved.
std::size_t reserveHeapForOneRead(std::size_t bytes);

// An allocator for std::vector that takes its memory from allocateTableMemory.
template <typename T>
struct TableAllocator {
    using value_type = T;

    TableAllocator() = default;
    template <typename U>
    TableAllocator(const TableAllocator<U> &) {}

    T *allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(allocateTableMemory(count * sizeof(T)));
    }
    void deallocate(T *data, std::size_t) { releaseTableMemory(data); }

    template <typename U>
    bool operator==(const TableAllocator<U> &) const { return true; }
};

}  // namespace platform
