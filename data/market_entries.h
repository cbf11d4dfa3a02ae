#pragma once
// The market's twenty entries as the game numbers them everywhere: 1..17 companies, then the three
// fixed instruments.

#include "real48/one_based.h"

constexpr int kEntries = 20;  // 1..17 companies, 18 certificates, 19 bonds, 20 gold
constexpr int kCompanies = 17;
constexpr int kCertificates = 18;
constexpr int kBonds = 19;
constexpr int kGold = 20;

template <class T>
using Entries = OneBased<T, kEntries>;
template <class T>
using Companies = OneBased<T, kCompanies>;
