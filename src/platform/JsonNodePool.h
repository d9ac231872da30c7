#pragma once
// Where the system's JSON values keep their nodes: the string, object and array holders and the
// storage of objects' pairs and arrays' elements.
//
// A stored estimate of a thousand objects is some 14 MB of text but half a million small nodes,
// held several times over (each part of an object keeps its own JSON beside its owner's), and
// built and dropped whole on every save and every read. From the general heap each node costs a
// search of its bins and 16 bytes of header, and the fresh memory arrives a page at a time,
// each page a fault of its own. The pool hands out blocks of a few fixed sizes from large chunks
// (asked of the system as huge pages where it grants them) and keeps every freed block for the
// next node of its size. Chunks are never given back: the pool stays at the peak the program
// has needed, like the heap it replaces mostly does.
//
// Safe across threads. Each thread keeps a few free blocks of each size of its own and takes
// or gives them back to the shared lists in batches, under one lock; a node costs no lock of
// its own. A block freed on another thread than the one it came from simply joins that
// thread's blocks: blocks of a size are all alike. When a thread ends its blocks go back.

#include <cstddef>

namespace Json {

// Blocks of at most this many bytes come from the pool; larger ones from operator new.
constexpr std::size_t kPoolLargestBlock = 4096;

void *PoolAllocate(std::size_t bytes);
void PoolFree(void *block, std::size_t bytes) noexcept;

// What the pool holds, for tests: bytes asked of the system, and blocks handed out and not
// yet freed (a block waiting in a thread's cache is free).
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
