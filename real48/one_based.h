#pragma once
// Arrays numbered from 1, the language's array[1..N]: market entries 1..20, companies 1..17,
// players 1..n. Access is checked, so a number out of range is caught at once instead of reading
// garbage.

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace pascal {

template <class T, int N>
struct OneBased {
  std::array<T, static_cast<size_t>(N)> items{};

  T& operator[](int i) { return items.at(static_cast<size_t>(i - 1)); }
  const T& operator[](int i) const { return items.at(static_cast<size_t>(i - 1)); }
  static constexpr int size() { return N; }
  bool operator==(const OneBased&) const = default;
};

// A growing list numbered from 1 (players by number: player n is record n - 1).
template <class T>
struct OneBasedList {
  std::vector<T> items;

  T& operator[](int i) { return items.at(static_cast<size_t>(i - 1)); }
  const T& operator[](int i) const { return items.at(static_cast<size_t>(i - 1)); }
  int size() const { return static_cast<int>(items.size()); }
  void clear() { items.clear(); }
  void push_back(T value) { items.push_back(std::move(value)); }
};

}  // namespace pascal

using pascal::OneBased;
using pascal::OneBasedList;
