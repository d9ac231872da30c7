#pragma once
// Where the system's JSON values keep their nodes: the string, object and array holders and the
// storage of objects' pairs and arrays' elements.
//
// A stored estimate of a thousand objects is some 14 MB of text but 700,000 small nodes,
// built and dropped whole on every save and every read. From the general heap each node costs a
// search of its bins and 16 bytes of header. The pool hands out blocks of a few fixed sizes,
// carved from 1 MB chunks taken from the heap some 8 KB of one size at a time (nodes of a size
// that a value takes one after another lie side by side), and keeps every freed block on a list
// of its size for the next node of that size. Chunks are never given back: the pool stays at the
// peak the program has needed, as the heap it replaces mostly does.
//
// One lock guards the lists. The program builds its JSON on one thread, so the lock is never
// contended there and costs one atomic instruction a node; it keeps the pool sound for a test or
// a helper thread that builds values of its own. A block freed on another thread than the one
// that took it simply goes back on its list.
//
// Built with AddressSanitizer, a free block is poisoned until it is handed out again, and a
// block handed out is addressable only as far as it was asked for: a value used after it was
// dropped, or written past its end, is reported as it would be on the heap. Blocks next to each
// other have no gap between them, so an overflow that reaches a neighbour in use goes unseen.
//
// TESVAR_JSON_POOL=OFF (CMake) builds without the pool: every node comes from operator new, for
// comparing the two and for tools that want to see every node as a heap block of its own.

#include <cstddef>
#include <new>

#ifndef TESVAR_JSON_POOL
#define TESVAR_JSON_POOL 1
#endif

namespace Json {

// Blocks of at most this many bytes come from the pool; larger ones from operator new.
constexpr std::size_t kPoolLargestBlock = 4096;

#if TESVAR_JSON_POOL
void *PoolAllocate(std::size_t bytes);
void PoolFree(void *block, std::size_t bytes) noexcept;
#else
inline void *PoolAllocate(std::size_t bytes) {
  return ::operator new(bytes);
}
inline void PoolFree(void *block, std::size_t bytes) noexcept {
  ::operator delete(block, bytes);
}
#endif

// Whether nodes come from the pool (TESVAR_JSON_POOL) in this build.
constexpr bool kPoolBuilt = TESVAR_JSON_POOL != 0;

// What the pool holds, for tests: bytes of the chunks taken from the heap, and blocks handed
// out and not yet freed. Both zero in a build without the pool.
struct TPoolStats {
  std::size_t ChunkBytes = 0;
  std::size_t BlocksInUse = 0;
};
TPoolStats PoolStats();

template <class T> struct TPoolAllocator {
  using value_type = T;
  TPoolAllocator() noexcept = default;
  template <class U> TPoolAllocator(const TPoolAllocator<U> &) noexcept {}
  T *allocate(std::size_t n) { return static_cast<T *>(PoolAllocate(n * sizeof(T))); }
  void deallocate(T *p, std::size_t n) noexcept { PoolFree(p, n * sizeof(T)); }
  template <class U> bool operator==(const TPoolAllocator<U> &) const noexcept { return true; }
};

} // namespace Json
