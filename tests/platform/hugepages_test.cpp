// Memory for large tables: on huge-page boundaries when large, plain when small, and an ordinary
// allocator for std::vector either way. The heap grown ahead of one large read.
#include "platform/hugepages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

struct Row {
    std::uint64_t id = 0;
    char text[296] = {};
};

}  // namespace

TEST(TableMemory, LargeTablesStartOnAHugePageAndKeepTheirRowsAsTheyGrow)
{
    std::vector<Row, platform::TableAllocator<Row>> table;
    table.reserve(10);  // small: plain memory
    for (std::uint64_t i = 0; i < 50000; ++i) {  // grows past 2 MB, several times
        Row &row = table.emplace_back();
        row.id = i;
        row.text[i % sizeof row.text] = static_cast<char>(i);
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.data()) % kHugePage, 0u);
    for (std::uint64_t i = 0; i < table.size(); ++i) {
        ASSERT_EQ(table[i].id, i);
        ASSERT_EQ(table[i].text[i % sizeof table[i].text], static_cast<char>(i));
    }

    std::vector<Row, platform::TableAllocator<Row>> copy = table;
    EXPECT_EQ(copy.back().id, 49999u);
    table.clear();
    table.shrink_to_fit();
    EXPECT_EQ(table.capacity(), 0u);

    std::vector<int, platform::TableAllocator<int>> small(3, 7);
    EXPECT_EQ(small, (std::vector<int, platform::TableAllocator<int>>{7, 7, 7}));
}

// After the reserve, the small blocks of a big read come from the heap grown for them: the program
// break moves neither while they are made nor when they are freed again.
TEST(HeapReserve, SmallBlocksComeFromTheGrownHeapWhichIsKept)
{
    EXPECT_EQ(platform::reserveHeapForOneRead(std::size_t(1) << 20), 0u);  // under a huge page: not worth it

    constexpr std::size_t kReserve = std::size_t(40) << 20;  // more than one block of the C library's
    const std::size_t reserved = platform::reserveHeapForOneRead(kReserve);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(reserved, 0u);  // the sanitizer's allocator has no heap of the C library's to grow
#else
    ASSERT_EQ(reserved, kReserve);
    constexpr int kBlocks = 200000;  // 200,000 texts of 120 bytes: about 28 MB with their headers
    std::vector<char *> blocks;
    blocks.reserve(kBlocks);
    void *const breakBefore = ::sbrk(0);
    for (int i = 0; i < kBlocks; ++i) {
        char *block = static_cast<char *>(std::malloc(120));
        ASSERT_NE(block, nullptr);
        std::memset(block, i & 0x7f, 120);
        blocks.push_back(block);
    }
    EXPECT_EQ(::sbrk(0), breakBefore);
    for (int i = 0; i < kBlocks; i += 997)
        ASSERT_EQ(blocks[static_cast<size_t>(i)][119], static_cast<char>(i & 0x7f));
    for (char *block : blocks)
        std::free(block);
    EXPECT_EQ(::sbrk(0), breakBefore);
#endif
}
