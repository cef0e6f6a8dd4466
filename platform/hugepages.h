#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back the whole 2 MB pages inside [data, data + bytes) with huge pages. A
// large table filled once (the song table of a big database) otherwise costs one page fault per
// 4 KB page, and faults are dear, above all on virtual machines. Only advice: where the system
// does not take it, nothing changes.
void adviseHugePages(void *data, std::size_t bytes);

}  // namespace platform
