#include "JsonNodePool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#include <sys/mman.h>

namespace Json {

namespace {

// Chunks are 2 MB and 2 MB aligned: the size and alignment of a huge page, which the kernel
// backs with one page (one fault instead of 512) where transparent huge pages are on.
constexpr std::size_t kChunkBytes = std::size_t(2) << 20;

// Block sizes: every multiple of 16 up to 256 (the holders and small objects), then steps of
// about half again up to the largest. Every size is a multiple of 16, so every block is aligned
// for any node.
constexpr std::array<std::size_t, NodePool::kClasses> kClassBytes = {
    16,  32,  48,  64,  80,  96,  112, 128,  144,  160,  176,  192,
    208, 224, 240, 256, 384, 512, 768, 1024, 1536, 2048, 3072, kPoolLargestBlock};
static_assert(kClassBytes[NodePool::kFineLargest / 16 - 1] == NodePool::kFineLargest);
static_assert(kClassBytes[0] >= 2 * sizeof(void *), "a batch head holds two links");
constexpr std::size_t kClasses = NodePool::kClasses;

using NodePool::TCache;
using NodePool::TFreeBlock;
using NodePool::tCache;

std::size_t ClassOf(std::size_t bytes) {
  if (bytes <= NodePool::kFineLargest)
    return bytes == 0 ? 0 : (bytes - 1) / 16;
  std::size_t c = NodePool::kFineLargest / 16;
  while (kClassBytes[c] < bytes)
    ++c;
  return c;
}

// Blocks move between a thread's cache and the shared lists some 8 KB at a time, so the lock is
// taken once per tens of nodes; a cache holds at most two such batches of a size, so a thread
// that frees what another built gives the surplus back instead of hoarding it.
constexpr std::uint32_t BatchOf(std::size_t c) {
  return std::uint32_t(std::clamp<std::size_t>(8192 / kClassBytes[c], 4, 64));
}
constexpr std::uint32_t LimitOf(std::size_t c) {
  return 2 * BatchOf(c);
}

inline std::uint32_t Decrease(std::atomic<std::uint32_t> &n, std::uint32_t by) {
  const std::uint32_t v = n.load(std::memory_order_relaxed) - by;
  n.store(v, std::memory_order_relaxed);
  return v;
}

inline void Increase(std::atomic<std::uint32_t> &n, std::uint32_t by) {
  n.store(n.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

class TPool {
public:
  // The slow path of an allocation: the thread's cache of the size is empty. Kept out of line,
  // so that the common path does not pay for its registers.
  [[gnu::noinline]] void *Refill(TCache &cache, std::size_t c) {
    if (!cache.Enlisted && !cache.Retired)
      Enlist();
    TLock lock(busy);
    if (cache.Retired) {
      TFreeBlock *block = Take(c, 1);
      ++outstanding;
      return block;
    }
    const std::uint32_t n = BatchOf(c);
    TFreeBlock *head = Take(c, n);
    outstanding += n;
    cache.Free[c] = head->Next;
    Decrease(cache.Room[c], n - 1);
    return head;
  }

  // The slow path of a free: the thread's cache of the size is full, or not enlisted.
  [[gnu::noinline]] void Drain(TCache &cache, std::size_t c, void *p) noexcept {
    auto *block = static_cast<TFreeBlock *>(p);
    if (!cache.Enlisted && !cache.Retired)
      Enlist();
    if (cache.Retired) {
      TLock lock(busy);
      --outstanding;
      block->Next = free[c];
      free[c] = block;
      return;
    }
    block->Next = cache.Free[c];
    cache.Free[c] = block;
    if (cache.Room[c].load(std::memory_order_relaxed) != 0) {
      Decrease(cache.Room[c], 1);
      return;
    }
    // Full with this block over: the newest batch goes back, the older blocks stay.
    const std::uint32_t n = BatchOf(c);
    TFreeBlock *last = block;
    for (std::uint32_t i = 1; i < n; ++i)
      last = last->Next;
    cache.Free[c] = last->Next;
    last->Next = nullptr;
    Increase(cache.Room[c], n - 1);
    TLock lock(busy);
    outstanding -= n;
    PushBatch(c, block);
  }

  // When the thread ends: its blocks go back to the shared lists, and whatever it frees or
  // allocates after that (other thread-local values being destroyed) goes to the pool directly.
  void Retire(TCache &cache) noexcept {
    TLock lock(busy);
    for (std::size_t c = 0; c < kClasses; ++c) {
      while (TFreeBlock *block = cache.Free[c]) {
        cache.Free[c] = block->Next;
        block->Next = free[c];
        free[c] = block;
        --outstanding;
      }
      cache.Room[c].store(0, std::memory_order_relaxed);
    }
    (cache.Prev != nullptr ? cache.Prev->Next : caches) = cache.Next;
    if (cache.Next != nullptr)
      cache.Next->Prev = cache.Prev;
    cache.Prev = cache.Next = nullptr;
    cache.Enlisted = false;
    cache.Retired = true;
  }

  TPoolStats Stats() {
    TLock lock(busy);
    std::size_t cached = 0;
    for (const TCache *cache = caches; cache != nullptr; cache = cache->Next)
      for (std::size_t c = 0; c < kClasses; ++c)
        cached += LimitOf(c) - cache->Room[c].load(std::memory_order_relaxed);
    return {chunkBytes, outstanding - cached};
  }

private:
  class TLock {
  public:
    explicit TLock(std::atomic_flag &f) : flag(f) {
      while (flag.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
    }
    ~TLock() { flag.clear(std::memory_order_release); }
    TLock(const TLock &) = delete;
    TLock &operator=(const TLock &) = delete;

  private:
    std::atomic_flag &flag;
  };

  // Gives the thread's cache back when the thread ends.
  struct TCacheOwner {
    explicit TCacheOwner(TPool &pool) : Pool(pool) { pool.Add(tCache); }
    ~TCacheOwner() { Pool.Retire(tCache); }
    TPool &Pool;
  };

  void Enlist() {
    static thread_local TCacheOwner owner(*this);
  }

  void Add(TCache &cache) {
    TLock lock(busy);
    for (std::size_t c = 0; c < kClasses; ++c)
      cache.Room[c].store(LimitOf(c), std::memory_order_relaxed);
    cache.Prev = nullptr;
    cache.Next = caches;
    if (caches != nullptr)
      caches->Prev = &cache;
    caches = &cache;
    cache.Enlisted = true;
  }

  // A list of n blocks of the class, from the shared lists or else carved from the chunk; the
  // lock is held. A cache's whole batch is one step: walking the blocks of a list one by one
  // would wait on memory at each of them, for blocks freed long ago and no longer cached.
  TFreeBlock *Take(std::size_t c, std::uint32_t n) {
    if (n == BatchOf(c) && batches[c] != nullptr) {
      TFreeBlock *head = batches[c];
      batches[c] = NextBatch(head);
      return head;
    }
    TFreeBlock *head = nullptr;
    TFreeBlock **tail = &head;
    while (n != 0) {
      // The loose blocks first; when they run out, a batch's blocks become loose.
      if (free[c] == nullptr && batches[c] != nullptr) {
        free[c] = batches[c];
        batches[c] = NextBatch(free[c]);
      }
      if (free[c] == nullptr)
        break;
      *tail = free[c];
      free[c] = free[c]->Next;
      tail = &(*tail)->Next;
      --n;
    }
    const std::size_t size = kClassBytes[c];
    try {
      while (n != 0) {
        if (std::size_t(chunkEnd - next) < size)
          NewChunk();
        auto *block = reinterpret_cast<TFreeBlock *>(next);
        next += size;
        *tail = block;
        tail = &block->Next;
        --n;
      }
    } catch (...) {
      // No chunk to be had: the blocks already taken go back before the failure is passed on.
      *tail = free[c];
      free[c] = head;
      throw;
    }
    *tail = nullptr;
    return head;
  }

  // A batch on the shared lists is its blocks chained by Next, ended by null, and linked to the
  // next batch by the second word of its first block (every block has at least 16 bytes).
  static TFreeBlock *NextBatch(TFreeBlock *head) noexcept {
    TFreeBlock *next;
    std::memcpy(&next, reinterpret_cast<char *>(head) + sizeof(TFreeBlock *), sizeof next);
    return next;
  }
  void PushBatch(std::size_t c, TFreeBlock *head) noexcept {
    std::memcpy(reinterpret_cast<char *>(head) + sizeof(TFreeBlock *), &batches[c],
                sizeof batches[c]);
    batches[c] = head;
  }

  // The rest of the old chunk (less than one block of the size asked) is left unused.
  void NewChunk() {
    // Twice the size asked, so that an aligned chunk lies inside; the ends are given back.
    const std::size_t span = 2 * kChunkBytes;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
      throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kChunkBytes - 1) & ~(std::uintptr_t(kChunkBytes) - 1);
    if (aligned > start)
      munmap(raw, aligned - start);
    const std::uintptr_t tail = aligned + kChunkBytes;
    if (start + span > tail)
      munmap(reinterpret_cast<void *>(tail), start + span - tail);
    // A hint only: where huge pages are off or scarce the chunk is made of ordinary pages.
    madvise(reinterpret_cast<void *>(aligned), kChunkBytes, MADV_HUGEPAGE);
    next = reinterpret_cast<char *>(aligned);
    chunkEnd = next + kChunkBytes;
    chunkBytes += kChunkBytes;
  }

  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  // Free blocks one by one (from ended threads), and whole batches given back by caches.
  std::array<TFreeBlock *, kClasses> free{};
  std::array<TFreeBlock *, kClasses> batches{};
  char *next = nullptr;
  char *chunkEnd = nullptr;
  std::size_t chunkBytes = 0;
  // Blocks out of the shared lists: handed out, or waiting in a thread's cache.
  std::size_t outstanding = 0;
  TCache *caches = nullptr;
};

// Never destroyed: values held by other statics may be freed after main returns.
TPool &Pool() {
  static TPool *pool = new TPool;
  return *pool;
}

} // namespace

constinit thread_local NodePool::TCache NodePool::tCache = {};

// The inline paths in the header serve the sizes up to kFineLargest from a cache that has
// blocks (or room); everything else comes here.
void *NodePool::Allocate(std::size_t bytes) {
  if (bytes > kPoolLargestBlock)
    return ::operator new(bytes);
  const std::size_t c = ClassOf(bytes);
  TCache &cache = tCache;
  if (TFreeBlock *block = cache.Free[c]) {
    cache.Free[c] = block->Next;
    Increase(cache.Room[c], 1);
    return block;
  }
  return Pool().Refill(cache, c);
}

void NodePool::Free(void *block, std::size_t bytes) noexcept {
  if (block == nullptr)
    return;
  if (bytes > kPoolLargestBlock) {
    ::operator delete(block, bytes);
    return;
  }
  const std::size_t c = ClassOf(bytes);
  TCache &cache = tCache;
  if (cache.Room[c].load(std::memory_order_relaxed) != 0) {
    auto *free = static_cast<TFreeBlock *>(block);
    free->Next = cache.Free[c];
    cache.Free[c] = free;
    Decrease(cache.Room[c], 1);
    return;
  }
  Pool().Drain(cache, c, block);
}

TPoolStats PoolStats() {
  return Pool().Stats();
}

} // namespace Json
