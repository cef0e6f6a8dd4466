// Memory for large tables: on huge-page boundaries when large, plain when small, and an ordinary
// allocator for std::vector either way.
#include "platform/hugepages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
