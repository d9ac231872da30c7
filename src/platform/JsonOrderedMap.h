#pragma once
// The object storage of the system's JSON values: pairs in the order they were written, looked
// up by a linear scan (objects hold tens of pairs, not thousands).
//
// nlohmann's own ordered_map keeps pair<const string, json>. Such a pair cannot be moved (its
// key is const), so every growth of an object, and every pair removed from its middle, copies
// the members' whole values, nested objects included: reading a closed estimate part of a
// thousand objects spent more time copying than parsing. Here the key is not const, a pair
// moves without throwing, and the vector moves its elements instead. The key must not be
// changed through an iterator: the map does not check for it.
//
// A writer that rewrites a whole object (Json::TRewrite) mostly writes the keys it wrote last
// time in the same order. Each write moves its pair to the end, which for a vector is a shift
// of every pair after it: a rewrite of n pairs costs n * n / 2 moves and leaves the order as it
// was. During a rewrite the map therefore keeps the pairs written so far in their old places,
// the first `rewritten` of the vector, and puts them behind the others only when needed
// (Settle): at the end of the rewrite, or at the first write that breaks the old order. Until
// then a look-up finds every pair, but the storage holds the written pairs first: whatever reads
// the pairs in order (iterating, dumping, comparing, Json::Assign from it) would see them in an
// order that is not theirs. A copy is taken in the right order. Where assertions are on,
// begin() checks that no rewrite is under way, which catches such a reader; that holds for
// dropping the object too (nlohmann walks the pairs to free them), so a rewrite's object is
// neither replaced nor moved out while its guard lives.

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Json {

// A key to look a pair up by: the key type itself or anything that reads as a string view
// (a literal, a view), never an iterator.
// (Written with enable_if rather than a concept: Qt's moc reads this header and cannot parse
// concepts.)
template <class K>
using TKeyText = std::enable_if_t<std::is_convertible_v<const K &, std::string_view>, int>;
template <class It>
using TInputIt =
    std::enable_if_t<std::is_base_of_v<std::input_iterator_tag,
                                       typename std::iterator_traits<It>::iterator_category>,
                     int>;

// The pairs' storage comes from the allocator the JSON type gives (rebound to movable pairs).
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct TOrderedMap
    : std::vector<std::pair<Key, T>, typename std::allocator_traits<
                                         Allocator>::template rebind_alloc<std::pair<Key, T>>> {
  using key_type = Key;
  using mapped_type = T;
  using Container = std::vector<
      std::pair<Key, T>,
      typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<Key, T>>>;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using size_type = typename Container::size_type;
  using value_type = typename Container::value_type;
  // Transparent, so that nlohmann looks keys up without building a string first.
  using key_compare = std::equal_to<>;

  // No rewrite under way.
  static constexpr std::size_t kSettled = static_cast<std::size_t>(-1);
  // The number of pairs a rewrite has written in their old places, at the front.
  std::size_t rewritten = kSettled;

  TOrderedMap() noexcept = default;
  template <class Alloc> explicit TOrderedMap(const Alloc &) noexcept {}
  template <class It, class... Alloc, TInputIt<It> = 0>
  TOrderedMap(It first, It last, const Alloc &...) : Container(first, last) {}
  TOrderedMap(std::initializer_list<value_type> init) : Container(init) {}
  // A copy taken during a rewrite is in the order the pairs stand for.
  TOrderedMap(const TOrderedMap &other) : Container(other) { settleCopy(other.rewritten); }
  TOrderedMap(TOrderedMap &&other) noexcept
      : Container(std::move(other)), rewritten(std::exchange(other.rewritten, kSettled)) {}
  ~TOrderedMap() = default;
  TOrderedMap &operator=(const TOrderedMap &other) {
    if (this != &other) {
      Container::operator=(other);
      rewritten = kSettled;
      settleCopy(other.rewritten);
    }
    return *this;
  }
  TOrderedMap &operator=(TOrderedMap &&other) noexcept {
    Container::operator=(std::move(other));
    rewritten = std::exchange(other.rewritten, kSettled);
    return *this;
  }

  // The pairs in the order they stand for: those a rewrite has not written yet, then those it
  // has, in the order written.
  void Settle() {
    if (rewritten == kSettled)
      return;
    std::rotate(Container::begin(), Container::begin() + std::ptrdiff_t(rewritten),
                Container::end());
    rewritten = kSettled;
  }

  // The start of the pairs in their order: only with no rewrite under way (see above). The
  // map's own members, which may run during a rewrite, use the vector's begin.
  iterator begin() noexcept {
    assertSettled();
    return Container::begin();
  }
  const_iterator begin() const noexcept {
    assertSettled();
    return Container::begin();
  }
  const_iterator cbegin() const noexcept { return begin(); }

  // Readers mostly ask for the pairs in the order they were written: the scan starts after the
  // pair found last and wraps around, so such a reader finds each pair at the first look.
  template <class K, TKeyText<K> = 0> iterator find(const K &key) {
    const std::string_view k(key);
    const std::size_t n = this->size();
    std::size_t start = hint_.load(std::memory_order_relaxed);
    if (start >= n)
      start = 0;
    const auto at = [&](std::size_t i) {
      hint_.store(i + 1, std::memory_order_relaxed);
      return Container::begin() + std::ptrdiff_t(i);
    };
    for (std::size_t i = start; i < n; ++i)
      if (std::string_view((*this).Container::operator[](i).first) == k)
        return at(i);
    for (std::size_t i = 0; i < start; ++i)
      if (std::string_view((*this).Container::operator[](i).first) == k)
        return at(i);
    return this->end();
  }
  template <class K, TKeyText<K> = 0> const_iterator find(const K &key) const {
    return const_cast<TOrderedMap *>(this)->find(key);
  }
  template <class K, TKeyText<K> = 0> size_type count(const K &key) const {
    return find(key) == this->end() ? 0 : 1;
  }

  // A key already there keeps its pair and its place; the value given is dropped.
  template <class K, TKeyText<K> = 0> std::pair<iterator, bool> emplace(K &&key, T &&value) {
    const auto it = find(key);
    if (it != this->end())
      return {it, false};
    Settle();
    this->emplace_back(Key(std::forward<K>(key)), std::move(value));
    return {std::prev(this->end()), true};
  }
  std::pair<iterator, bool> insert(value_type &&value) {
    return emplace(std::move(value.first), std::move(value.second));
  }
  std::pair<iterator, bool> insert(const value_type &value) {
    return emplace(value.first, T(value.second));
  }
  template <class It, TInputIt<It> = 0> void insert(It first, It last) {
    for (; first != last; ++first)
      insert(*first);
  }

  template <class K, TKeyText<K> = 0> T &operator[](K &&key) {
    return emplace(std::forward<K>(key), T{}).first->second;
  }
  template <class K, TKeyText<K> = 0> const T &operator[](const K &key) const { return at(key); }
  template <class K, TKeyText<K> = 0> T &at(const K &key) {
    const auto it = find(key);
    if (it == this->end())
      throw std::out_of_range("key not found");
    return it->second;
  }
  template <class K, TKeyText<K> = 0> const T &at(const K &key) const {
    return const_cast<TOrderedMap *>(this)->at(key);
  }

  template <class K, TKeyText<K> = 0> size_type erase(const K &key) {
    const auto it = find(key);
    if (it == this->end())
      return 0;
    erase(it);
    return 1;
  }
  iterator erase(iterator pos) { return erase(pos, pos + 1); }
  iterator erase(iterator first, iterator last) {
    if (rewritten != kSettled) {
      // Written pairs taken out of the front shorten it; unwritten ones leave it as it is.
      const auto from = std::size_t(first - Container::begin());
      const auto to = std::size_t(last - Container::begin());
      if (from < rewritten)
        rewritten -= std::min(to, rewritten) - from;
    }
    return Container::erase(first, last);
  }

private:
  // Where the next look-up starts. Atomic because readers on several threads may share a
  // value; a stale start only costs a longer scan.
  mutable std::atomic<std::size_t> hint_{0};

  void settleCopy(std::size_t sourceRewritten) {
    if (sourceRewritten != kSettled)
      std::rotate(Container::begin(), Container::begin() + std::ptrdiff_t(sourceRewritten),
                  Container::end());
  }

  void assertSettled() const noexcept {
    assert(rewritten == kSettled &&
           "a rewritten object was read in order, replaced or dropped during its Json::TRewrite");
  }
};

} // namespace Json
