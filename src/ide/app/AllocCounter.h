#pragma once
// The allocation counter that the Scrivel program links in (AllocCounter.cpp). Other programs that use
// the IDE's library (tests, tools) run without it: Read is then a null weak reference, and the code
// that asks for the counts must check it first (`if (alloccounter::Read && ...)`).

#include <cstdint>

namespace alloccounter {

// The blocks and bytes of C++ allocations that are live now; true when counted.
[[gnu::weak]] bool Read(std::int64_t& blocks, std::int64_t& bytes);

} // namespace alloccounter
