// labels: unit
// The JSON node pool: blocks of every size class usable to their last byte and aligned for any
// node, a freed block given out again, nothing lost when values are built, copied and dropped,
// the pool shared by threads that build and drop values at the same time, blocks dropped on
// another thread than the one that took them, and, under AddressSanitizer, free blocks and the
// slack beyond what was asked poisoned. A build without the pool (TESVAR_JSON_POOL=OFF) runs the
// cases that hold for any allocator.

#include "JsonFacade.h"
#include "JsonNodePool.h"

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TESVAR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESVAR_TEST_ASAN 1
#endif
#endif
#if defined(TESVAR_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

class tst_JsonNodePool : public QObject {
  Q_OBJECT

private slots:
  void blocks_data() {
    QTest::addColumn<int>("bytes");
    QTest::newRow("one byte") << 1;
    QTest::newRow("smallest class") << 16;
    QTest::newRow("just over it") << 17;
    QTest::newRow("string holder") << int(sizeof(std::string));
    QTest::newRow("last step of 16") << 256;
    QTest::newRow("first wider class") << 257;
    QTest::newRow("between wide classes") << 1000;
    QTest::newRow("largest pooled") << int(Json::kPoolLargestBlock);
    QTest::newRow("beyond the pool") << int(Json::kPoolLargestBlock) + 1;
    QTest::newRow("large") << 100000;
  }

  void blocks() {
    QFETCH(int, bytes);
    const std::size_t n = std::size_t(bytes);
    std::vector<unsigned char *> blocks;
    for (int i = 0; i < 64; ++i) {
      auto *b = static_cast<unsigned char *>(Json::PoolAllocate(n));
      QCOMPARE(reinterpret_cast<std::uintptr_t>(b) % 16, std::uintptr_t(0));
      std::memset(b, i, n);
      blocks.push_back(b);
    }
    // No two blocks overlap: each still holds what was written into it.
    for (int i = 0; i < 64; ++i) {
      QCOMPARE(int(blocks[std::size_t(i)][0]), i);
      QCOMPARE(int(blocks[std::size_t(i)][n - 1]), i);
    }
    void *last = blocks.back();
    Json::PoolFree(last, n);
    void *again = Json::PoolAllocate(n);
    if (Json::kPoolBuilt && n <= Json::kPoolLargestBlock)
      QCOMPARE(again, last);
    blocks.back() = static_cast<unsigned char *>(again);
    for (unsigned char *b : blocks)
      Json::PoolFree(b, n);
  }

  void valuesGiveEveryBlockBack() {
    const std::size_t before = Json::PoolStats().BlocksInUse;
    {
      TJSON root = TJSON::object();
      for (int i = 0; i < 200; ++i) {
        TJSON item = Json::Object(3);
        Json::AppendPair(item, "NAME", QStringLiteral("Объект №%1 с длинным названием").arg(i));
        Json::AppendPair(item, "VALUE", QString::number(i));
        Json::AppendPair(item, "LINES", TJSON::array({1, 2.5, "три", nullptr, true}));
        Json::SetPair(root, QStringLiteral("K%1").arg(i % 50), std::move(item));
      }
      TJSON copy = root;
      QCOMPARE(copy, root);
      QCOMPARE(copy.size(), std::size_t(50));
      QVERIFY(Json::PoolStats().BlocksInUse > before || !Json::kPoolBuilt);
      Json::SetPair(copy, QStringLiteral("K0"), QStringLiteral("replaced"));
      QCOMPARE(Json::ValueText(copy.back()), QStringLiteral("replaced"));
    }
    QCOMPARE(Json::PoolStats().BlocksInUse, before);
  }

  void threadsShareThePool() {
    const std::size_t before = Json::PoolStats().BlocksInUse;
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([t, &failures] {
        for (int round = 0; round < 300; ++round) {
          TJSON list = TJSON::array();
          for (int i = 0; i < 20; ++i) {
            TJSON item;
            Json::SetPair(item, QStringLiteral("THREAD"), QString::number(t));
            Json::SetPair(item, QStringLiteral("ROUND_AND_ITEM_NUMBER"),
                          QStringLiteral("%1/%2").arg(round).arg(i));
            Json::Append(list, std::move(item));
          }
          TJSON copy = list;
          for (int i = 0; i < 20; ++i)
            if (Json::MemberText(copy[std::size_t(i)], QStringLiteral("ROUND_AND_ITEM_NUMBER")) !=
                QStringLiteral("%1/%2").arg(round).arg(i))
              ++failures[std::size_t(t)];
        }
      });
    }
    for (std::thread &th : threads)
      th.join();
    QCOMPARE(failures, std::vector<int>(4, 0));
    QCOMPARE(Json::PoolStats().BlocksInUse, before);
  }

  // Blocks built on one thread and dropped on another are free again, none is handed out twice,
  // and every one of them serves again.
  void blocksFreedOnAnotherThreadServeAgain() {
    if (!Json::kPoolBuilt)
      QSKIP("built without the node pool (TESVAR_JSON_POOL=OFF)");
    constexpr int kBlocks = 5000;
    constexpr std::size_t kBytes = 32;
    const std::size_t before = Json::PoolStats().BlocksInUse;
    std::vector<void *> blocks;
    for (int i = 0; i < kBlocks; ++i)
      blocks.push_back(Json::PoolAllocate(kBytes));
    QCOMPARE(Json::PoolStats().BlocksInUse, before + kBlocks);
    std::thread([&blocks] {
      for (void *b : blocks)
        Json::PoolFree(b, kBytes);
    }).join();
    QCOMPARE(Json::PoolStats().BlocksInUse, before);
    std::set<void *> missing(blocks.begin(), blocks.end());
    std::vector<void *> again;
    while (!missing.empty() && again.size() < std::size_t(kBlocks) + 1000) {
      again.push_back(Json::PoolAllocate(kBytes));
      std::memset(again.back(), 0, kBytes);
      missing.erase(again.back());
    }
    QCOMPARE(missing.size(), std::size_t(0));
    std::sort(again.begin(), again.end());
    QVERIFY(std::adjacent_find(again.begin(), again.end()) == again.end());
    for (void *b : again)
      Json::PoolFree(b, kBytes);
    QCOMPARE(Json::PoolStats().BlocksInUse, before);
  }

  // A block is addressable only while it is handed out and only as far as it was asked for: the
  // rest of its size class, the block once freed and the chunk not yet carved are poisoned, so
  // that AddressSanitizer reports a use after free or an overflow of a node as on the heap.
  void freeBlocksArePoisoned_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("classBytes");
    QTest::newRow("smallest class, whole") << 16 << 16;
    QTest::newRow("string holder") << int(sizeof(std::string)) << int(sizeof(std::string));
    QTest::newRow("part of a fine class") << 20 << 32;
    QTest::newRow("part of a wide class") << 1000 << 1024;
    QTest::newRow("largest pooled") << int(Json::kPoolLargestBlock)
                                    << int(Json::kPoolLargestBlock);
  }

  void freeBlocksArePoisoned() {
#if !defined(TESVAR_TEST_ASAN)
    QSKIP("built without AddressSanitizer (TESVAR_SANITIZE=ON)");
#else
    if (!Json::kPoolBuilt)
      QSKIP("built without the node pool (TESVAR_JSON_POOL=OFF)");
    QFETCH(int, bytes);
    QFETCH(int, classBytes);
    const std::size_t n = std::size_t(bytes);
    // Fresh blocks (carved from the chunk) in the first round, recycled ones in the second.
    std::vector<char *> blocks;
    for (int i = 0; i < 3; ++i)
      blocks.push_back(static_cast<char *>(Json::PoolAllocate(n)));
    for (int round = 0; round < 2; ++round) {
      for (char *b : blocks) {
        QCOMPARE(__asan_region_is_poisoned(b, n), static_cast<void *>(nullptr));
        std::memset(b, 0x5a, n);
        if (bytes < classBytes)
          QVERIFY(__asan_address_is_poisoned(b + n) != 0);
      }
      for (char *b : blocks)
        Json::PoolFree(b, n);
      for (char *b : blocks) {
        QVERIFY(__asan_address_is_poisoned(b) != 0);
        QVERIFY(__asan_address_is_poisoned(b + n - 1) != 0);
      }
      // Freed last, given first: the same blocks come back.
      for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        QCOMPARE(static_cast<char *>(Json::PoolAllocate(n)), *it);
    }
    for (char *b : blocks)
      Json::PoolFree(b, n);
#endif
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_JsonNodePool)
#include "tst_JsonNodePool.moc"
