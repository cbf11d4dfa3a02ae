#pragma once
// Arrays numbered the way the game numbers them: market entries 1..20, companies 1..17, players 1..n.
// Access is checked, so an entry number out of range is caught at once instead of reading garbage.

#include <array>
#include <cstddef>
#include <vector>

template <class T, int N>
struct OneBased {
  std::array<T, N> items{};

  T& operator[](int i) { return items.at(static_cast<size_t>(i - 1)); }
  const T& operator[](int i) const { return items.at(static_cast<size_t>(i - 1)); }
  static constexpr int size() { return N; }
  bool operator==(const OneBased&) const = default;
};

constexpr int kEntries = 20;     // 1..17 companies, 18 certificates, 19 bonds, 20 gold
constexpr int kCompanies = 17;
constexpr int kCertificates = 18;
constexpr int kBonds = 19;
constexpr int kGold = 20;

template <class T>
using Entries = OneBased<T, kEntries>;
template <class T>
using Companies = OneBased<T, kCompanies>;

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
