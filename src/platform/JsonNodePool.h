#pragma once
// Where the system's JSON values keep their nodes: the string, object and array holders and the
// storage of objects' pairs and arrays' elements.
//
// A stored estimate of a thousand objects is some 14 MB of text but 700,000 small nodes,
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

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Json {

// Blocks of at most this many bytes come from the pool; larger ones from operator new.
constexpr std::size_t kPoolLargestBlock = 4096;

namespace NodePool {

// Sizes up to this are the classes of every multiple of 16; the rest of the classes are wider.
constexpr std::size_t kFineLargest = 256;
constexpr std::size_t kClasses = 24;

struct TFreeBlock {
  TFreeBlock *Next;
};

// A thread's own free blocks of each size. Plain data, set up before the program starts, so
// that the common path reaches it without a check of its construction.
struct TCache {
  std::array<TFreeBlock *, kClasses> Free;
  // How many more blocks of the size the cache takes before it gives a batch back. Zero in a
  // cache not yet enlisted or already retired, which sends every free to the pool; read by the
  // pool's statistics from other threads, hence atomic (its owner alone writes it).
  std::array<std::atomic<std::uint32_t>, kClasses> Room;
  // The pool's list of enlisted caches; guarded by the pool's lock.
  TCache *Prev;
  TCache *Next;
  bool Enlisted;
  bool Retired;
};

// Initial-exec: the library is linked into the programs themselves, and the general model would
// cost a call per access.
extern constinit thread_local TCache tCache __attribute__((tls_model("initial-exec")));

// Where the common path below does not serve: larger sizes, an empty or full cache.
void *Allocate(std::size_t bytes);
void Free(void *block, std::size_t bytes) noexcept;

} // namespace NodePool

// Inline, so that a node's constant size picks its class as the program is built, and a node
// costs a few instructions: the thread's cache of the size gives or takes the block.
inline void *PoolAllocate(std::size_t bytes) {
  if (bytes - 1 < NodePool::kFineLargest) {
    const std::size_t c = (bytes - 1) / 16;
    NodePool::TCache &cache = NodePool::tCache;
    if (NodePool::TFreeBlock *block = cache.Free[c]) {
      cache.Free[c] = block->Next;
      std::atomic<std::uint32_t> &room = cache.Room[c];
      room.store(room.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      return block;
    }
  }
  return NodePool::Allocate(bytes);
}

inline void PoolFree(void *block, std::size_t bytes) noexcept {
  if (bytes - 1 < NodePool::kFineLargest && block != nullptr) {
    const std::size_t c = (bytes - 1) / 16;
    NodePool::TCache &cache = NodePool::tCache;
    std::atomic<std::uint32_t> &room = cache.Room[c];
    if (const std::uint32_t left = room.load(std::memory_order_relaxed); left != 0) {
      auto *free = static_cast<NodePool::TFreeBlock *>(block);
      free->Next = cache.Free[c];
      cache.Free[c] = free;
      room.store(left - 1, std::memory_order_relaxed);
      return;
    }
  }
  NodePool::Free(block, bytes);
}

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
