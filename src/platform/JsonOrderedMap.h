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

  TOrderedMap() noexcept = default;
  template <class Alloc> explicit TOrderedMap(const Alloc &) noexcept {}
  template <class It, class... Alloc, TInputIt<It> = 0>
  TOrderedMap(It first, It last, const Alloc &...) : Container(first, last) {}
  TOrderedMap(std::initializer_list<value_type> init) : Container(init) {}

  template <class K, TKeyText<K> = 0> iterator find(const K &key) {
    const std::string_view k(key);
    for (auto it = this->begin(); it != this->end(); ++it)
      if (std::string_view(it->first) == k)
        return it;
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
    Container::erase(it);
    return 1;
  }
  iterator erase(iterator pos) { return Container::erase(pos); }
  iterator erase(iterator first, iterator last) { return Container::erase(first, last); }
};

} // namespace Json
