// The allocation counter of the Scrivel program: replaces the global operator new and delete so that
// the program's C++ allocations are counted (blocks and the bytes the C library gave each), and the
// diagnostic log can report what was allocated during a run and not released. Linked into the program
// only, never into the IDE's library, so tests and other programs keep the standard allocator.

#include "ide/app/AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

// Updated from any thread that allocates. Relaxed order is enough because the counters guard no
// other data; the two are not updated as one step.
std::atomic<std::int64_t> gBlocks{0};
std::atomic<std::int64_t> gBytes{0};

// Counts the usable size, which may exceed the size requested, because Release has only the
// pointer and must subtract the same number.
void* Counted(void* p) {
    if (p) {
        gBlocks.fetch_add(1, std::memory_order_relaxed);
        gBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    }
    return p;
}

// The size has to be read before free, after which the pointer may no longer be used. Deleting
// null changes no counter.
void Release(void* p) {
    if (!p)
        return;
    gBlocks.fetch_sub(1, std::memory_order_relaxed);
    gBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

// A request for 0 bytes becomes 1, because operator new must return a non-null pointer while
// malloc(0) may return null. On failure the installed new-handler is called and the allocation
// tried again, until it succeeds, no handler is left or the handler throws.
void* Allocate(std::size_t size) {
    for (;;) {
        if (void* p = std::malloc(size ? size : 1))
            return Counted(p);
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

// posix_memalign requires an alignment that is a multiple of the pointer size, so 4 is raised to 8
// on a 64-bit system. Its blocks are released with free, which lets Release serve both kinds.
void* AllocateAligned(std::size_t size, std::align_val_t align) {
    const std::size_t a =
        static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(align);
    for (;;) {
        void* p = nullptr;
        if (posix_memalign(&p, a, size ? size : 1) == 0)
            return Counted(p);
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

// Every form of new below counts through Allocate or AllocateAligned and every form of delete
// through Release. A form left out would break that pairing and let the counters drift.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// Must not let an exception out: bad_alloc, or whatever a new-handler throws, becomes a null
// result.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t al) {
    return AllocateAligned(size, al);
}
void* operator new[](std::size_t size, std::align_val_t al) {
    return AllocateAligned(size, al);
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, al);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, al);
    } catch (...) {
        return nullptr;
    }
}
// All delete forms end in Release. The size and alignment arguments are ignored because the C
// library knows the size of each block.
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}

namespace alloccounter {

// The two loads are separate, so an allocation in another thread can fall between them and show in
// only one of the values.
bool Read(std::int64_t& blocks, std::int64_t& bytes) {
    blocks = gBlocks.load(std::memory_order_relaxed);
    bytes = gBytes.load(std::memory_order_relaxed);
    return true;
}

} // namespace alloccounter
