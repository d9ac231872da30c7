#include "JsonNodePool.h"

#if TESVAR_JSON_POOL

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
// Defines the poisoning macros as calls where AddressSanitizer is on, and as nothing elsewhere.
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace Json {

namespace {

// Large enough that taking a chunk is rare (a thousand-object estimate takes a few dozen),
// small enough that a program with little JSON does not hold much it never uses.
constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

// How many bytes of blocks of one size are carved at once beyond the one asked for (see Carve).
constexpr std::size_t kRunBytes = 8192;

// Block sizes: every multiple of 16 up to 256 (the holders and small objects), then steps of
// about half again up to the largest. Every size is a multiple of 16, so every block is aligned
// for any node.
constexpr std::size_t kFineLargest = 256;
constexpr std::array<std::size_t, 24> kClassBytes = {
    16,  32,  48,  64,  80,  96,  112, 128,  144,  160,  176,  192,
    208, 224, 240, 256, 384, 512, 768, 1024, 1536, 2048, 3072, kPoolLargestBlock};
constexpr std::size_t kClasses = kClassBytes.size();
static_assert(kClassBytes[kFineLargest / 16 - 1] == kFineLargest);
static_assert(kClassBytes.back() == kPoolLargestBlock);

// bytes is 1 to kPoolLargestBlock.
std::size_t ClassOf(std::size_t bytes) {
  if (bytes <= kFineLargest)
    return (bytes - 1) / 16;
  std::size_t c = kFineLargest / 16;
  while (kClassBytes[c] < bytes)
    ++c;
  return c;
}

struct TFreeBlock {
  TFreeBlock *Next;
};

// The head of a chunk: the chunks are chained, so that a leak checker scanning the heap sees
// every block as reachable from the pool, free or not.
struct alignas(16) TChunk {
  TChunk *Previous;
};

class TPool {
public:
  void *Allocate(std::size_t bytes) {
    const std::size_t c = ClassOf(bytes);
    TLock lock(busy);
    void *block = free[c] != nullptr ? Pop(c) : Carve(c);
    ++inUse;
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    return block;
  }

  void Free(void *p, std::size_t bytes) noexcept {
    const std::size_t c = ClassOf(bytes);
    auto *block = static_cast<TFreeBlock *>(p);
    TLock lock(busy);
    ASAN_UNPOISON_MEMORY_REGION(block, sizeof(TFreeBlock));
    block->Next = free[c];
    ASAN_POISON_MEMORY_REGION(block, kClassBytes[c]);
    free[c] = block;
    --inUse;
  }

  TPoolStats Stats() {
    TLock lock(busy);
    return {chunkBytes, inUse};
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

  // The lock is held in both.
  void *Pop(std::size_t c) {
    TFreeBlock *block = free[c];
    ASAN_UNPOISON_MEMORY_REGION(block, sizeof(TFreeBlock));
    free[c] = block->Next;
    ASAN_POISON_MEMORY_REGION(block, sizeof(TFreeBlock));
    return block;
  }
  // A size whose list is empty takes a run of blocks from the chunk at once, the first for the
  // caller and the rest on its list in address order: the nodes of one size that a value gets
  // one after another then lie side by side. Measured on a stored estimate's text against
  // carving a block at a time: parsing 15 %, writing 20 % and copying 25 % faster.
  // The rest of the old chunk (less than one block of the size asked) is left unused.
  void *Carve(std::size_t c) {
    const std::size_t size = kClassBytes[c];
    if (std::size_t(chunkEnd - next) < size) {
      auto *chunk = static_cast<TChunk *>(::operator new(kChunkBytes));
      chunk->Previous = chunks;
      chunks = chunk;
      next = reinterpret_cast<char *>(chunk + 1);
      chunkEnd = reinterpret_cast<char *>(chunk) + kChunkBytes;
      chunkBytes += kChunkBytes;
      ASAN_POISON_MEMORY_REGION(next, std::size_t(chunkEnd - next));
    }
    void *block = next;
    next += size;
    const std::size_t more = std::min(std::size_t(chunkEnd - next) / size, kRunBytes / size);
    for (std::size_t i = more; i-- > 0;) {
      auto *spare = reinterpret_cast<TFreeBlock *>(next + i * size);
      ASAN_UNPOISON_MEMORY_REGION(spare, sizeof(TFreeBlock));
      spare->Next = free[c];
      ASAN_POISON_MEMORY_REGION(spare, sizeof(TFreeBlock));
      free[c] = spare;
    }
    next += more * size;
    return block;
  }

  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  std::array<TFreeBlock *, kClasses> free{};
  TChunk *chunks = nullptr;
  char *next = nullptr;
  char *chunkEnd = nullptr;
  std::size_t chunkBytes = 0;
  std::size_t inUse = 0;
};

// Constant-initialised and never destroyed: values held by other statics may be freed after
// main returns, and values built by the constructors of other statics come before any order of
// construction could be relied on.
constinit TPool gPool;

} // namespace

void *PoolAllocate(std::size_t bytes) {
  if (bytes > kPoolLargestBlock || bytes == 0)
    return ::operator new(bytes == 0 ? 1 : bytes);
  return gPool.Allocate(bytes);
}

void PoolFree(void *block, std::size_t bytes) noexcept {
  if (block == nullptr)
    return;
  if (bytes > kPoolLargestBlock || bytes == 0) {
    ::operator delete(block);
    return;
  }
  gPool.Free(block, bytes);
}

TPoolStats PoolStats() {
  return gPool.Stats();
}

} // namespace Json

#else

namespace Json {
TPoolStats PoolStats() {
  return {};
}
} // namespace Json

#endif
