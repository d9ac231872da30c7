#include "JsonNodePool.h"

#include <array>
#include <atomic>
#include <cstdint>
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
constexpr std::array<std::size_t, 24> kClassBytes = {
    16,  32,  48,  64,  80,  96,  112, 128,  144,  160,  176,  192,
    208, 224, 240, 256, 384, 512, 768, 1024, 1536, 2048, 3072, kPoolLargestBlock};

std::size_t ClassOf(std::size_t bytes) {
  if (bytes <= 256)
    return bytes == 0 ? 0 : (bytes - 1) / 16;
  std::size_t c = 16;
  while (kClassBytes[c] < bytes)
    ++c;
  return c;
}

struct TFreeBlock {
  TFreeBlock *Next;
};

class TPool {
public:
  void *Allocate(std::size_t bytes) {
    const std::size_t c = ClassOf(bytes);
    TLock lock(busy);
    ++inUse;
    if (TFreeBlock *block = free[c]) {
      free[c] = block->Next;
      return block;
    }
    const std::size_t size = kClassBytes[c];
    if (std::size_t(chunkEnd - next) < size)
      NewChunk();
    void *block = next;
    next += size;
    return block;
  }

  void Free(void *p, std::size_t bytes) noexcept {
    const std::size_t c = ClassOf(bytes);
    TLock lock(busy);
    --inUse;
    auto *block = static_cast<TFreeBlock *>(p);
    block->Next = free[c];
    free[c] = block;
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
  std::array<TFreeBlock *, kClassBytes.size()> free{};
  char *next = nullptr;
  char *chunkEnd = nullptr;
  std::size_t chunkBytes = 0;
  std::size_t inUse = 0;
};

// Never destroyed: values held by other statics may be freed after main returns.
TPool &Pool() {
  static TPool *pool = new TPool;
  return *pool;
}

} // namespace

void *PoolAllocate(std::size_t bytes) {
  if (bytes > kPoolLargestBlock)
    return ::operator new(bytes);
  return Pool().Allocate(bytes);
}

void PoolFree(void *block, std::size_t bytes) noexcept {
  if (block == nullptr)
    return;
  if (bytes > kPoolLargestBlock) {
    ::operator delete(block, bytes);
    return;
  }
  Pool().Free(block, bytes);
}

TPoolStats PoolStats() {
  return Pool().Stats();
}

} // namespace Json
