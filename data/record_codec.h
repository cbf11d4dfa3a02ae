#pragma once
// The field codecs the record codecs are made of: little-endian integers, Real48 numbers, short
// strings, and arrays of them numbered from 1. Each record lists its fields once, with their
// offsets, in a layout function that serves decoding and encoding alike.

#include <cstdint>

#include "data/market_entries.h"
#include "real48/real48.h"
#include "real48/short_string.h"

namespace data::codec {

template <class T>
struct Field;

template <>
struct Field<uint8_t> {
  static constexpr int kSize = 1;
  static void Decode(const uint8_t* bytes, uint8_t& value) { value = bytes[0]; }
  static void Encode(uint8_t value, uint8_t* bytes) { bytes[0] = value; }
};

template <>
struct Field<int16_t> {
  static constexpr int kSize = 2;
  static void Decode(const uint8_t* bytes, int16_t& value) {
    value = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
  }
  static void Encode(int16_t value, uint8_t* bytes) {
    const auto u = static_cast<uint16_t>(value);
    bytes[0] = static_cast<uint8_t>(u);
    bytes[1] = static_cast<uint8_t>(u >> 8);
  }
};

template <>
struct Field<uint32_t> {
  static constexpr int kSize = 4;
  static void Decode(const uint8_t* bytes, uint32_t& value) {
    value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  }
  static void Encode(uint32_t value, uint8_t* bytes) {
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(value >> (8 * k));
  }
};

template <>
struct Field<Real48> {
  static constexpr int kSize = Real48::kSize;
  static void Decode(const uint8_t* bytes, Real48& value) { value = Real48::FromBytes(bytes); }
  static void Encode(const Real48& value, uint8_t* bytes) { value.ToBytes(bytes); }
};

template <int N>
struct Field<ShortString<N>> {
  static constexpr int kSize = ShortString<N>::kSize;
  static void Decode(const uint8_t* bytes, ShortString<N>& value) {
    value = ShortString<N>::Decode(bytes);
  }
  static void Encode(const ShortString<N>& value, uint8_t* bytes) { value.Encode(bytes); }
};

template <class T, int N>
struct Field<OneBased<T, N>> {
  static constexpr int kSize = N * Field<T>::kSize;
  static void Decode(const uint8_t* bytes, OneBased<T, N>& value) {
    for (int i = 1; i <= N; ++i) Field<T>::Decode(bytes + (i - 1) * Field<T>::kSize, value[i]);
  }
  static void Encode(const OneBased<T, N>& value, uint8_t* bytes) {
    for (int i = 1; i <= N; ++i) Field<T>::Encode(value[i], bytes + (i - 1) * Field<T>::kSize);
  }
};

template <class T>
constexpr int kSizeOf = Field<T>::kSize;

// Visitors for a record's layout function: Layout(record, visitor) calls visitor(offset, field) for
// every field in the order of the record.
class Decoder {
 public:
  explicit Decoder(const uint8_t* bytes) : bytes_(bytes) {}
  template <class T>
  void operator()(int offset, T& field) const {
    Field<T>::Decode(bytes_ + offset, field);
  }

 private:
  const uint8_t* bytes_;
};

class Encoder {
 public:
  explicit Encoder(uint8_t* bytes) : bytes_(bytes) {}
  template <class T>
  void operator()(int offset, const T& field) const {
    Field<T>::Encode(field, bytes_ + offset);
  }

 private:
  uint8_t* bytes_;
};

}  // namespace data::codec
