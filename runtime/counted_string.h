// A text as the system stores it: one length byte, then that many 8-bit
// characters in the DOS code page. Every store cuts to the capacity silently.
#pragma once

#include <string.h>

#include <cstddef>
#include <cstdint>

// A borrowed run of bytes: what texts are passed as when their capacity does
// not matter to the callee.
struct ByteView {
  const uint8_t* data;
  uint16_t length;
};

// A string literal's characters, without its NUL.
template <size_t N>
ByteView LiteralText(const char (&text)[N]) {
  return ByteView{reinterpret_cast<const uint8_t*>(text), static_cast<uint16_t>(N - 1)};
}

// The first `c` among the `count` bytes, or nullptr. A message's few dozen
// bytes are searched in place, eight at a time, rather than by a call into
// the library, whose code a system call has long pushed out of the caches
// by the time the next line comes (see runtime/hot_path.h).
inline const uint8_t* FindByte(const uint8_t* bytes, uint16_t count, uint8_t c) {
#if defined(BATRUN_DOS)
  return static_cast<const uint8_t*>(memchr(bytes, c, count));
#else
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  uint16_t from = 0;
  if (count >= 8) {
    // Whole words, the last one reaching the end (it may overlap the one
    // before); only the word that holds `c` is searched byte by byte.
    for (uint16_t at = 0;; at = static_cast<uint16_t>(at + 8)) {
      if (at + 8 > count) at = static_cast<uint16_t>(count - 8);
      uint64_t word;
      memcpy(&word, bytes + at, sizeof word);
      uint64_t x = word ^ (kOnes * c);
      if (((x - kOnes) & ~x & kHighBits) != 0) {
        from = at;
        break;
      }
      if (at + 8 == count) return nullptr;
    }
  }
  for (uint16_t i = from; i < count; ++i)
    if (bytes[i] == c) return bytes + i;
  return nullptr;
#endif
}

// memcpy for a message's bytes, in place for the same reason as FindByte.
inline void CopyBytes(uint8_t* to, const uint8_t* from, uint16_t count) {
#if defined(BATRUN_DOS)
  memcpy(to, from, count);
#else
  uint16_t i = 0;
  for (; i + 8 <= count; i += 8) memcpy(to + i, from + i, 8);
  if ((count & 4) != 0) {
    memcpy(to + i, from + i, 4);
    i = static_cast<uint16_t>(i + 4);
  }
  if ((count & 2) != 0) {
    memcpy(to + i, from + i, 2);
    i = static_cast<uint16_t>(i + 2);
  }
  if ((count & 1) != 0) to[i] = from[i];
#endif
}

// Whether the text holds the character.
inline bool Holds(ByteView text, uint8_t c) {
  for (uint16_t i = 0; i < text.length; ++i)
    if (text.data[i] == c) return true;
  return false;
}

template <uint16_t N>
struct CountedString {
  static_assert(N >= 1 && N <= 255, "a length byte counts at most 255 characters");
  static constexpr uint16_t kCapacity = N;

  uint8_t length;
  uint8_t text[N];

  void Clear() { length = 0; }

  // Replaces the contents with up to N of the given bytes.
  void Assign(const uint8_t* bytes, size_t count) {
    if (count > N) count = N;
    for (size_t i = 0; i < count; ++i) text[i] = bytes[i];
    length = static_cast<uint8_t>(count);
  }
  void Assign(ByteView view) { Assign(view.data, view.length); }
  void Assign(const char* zeroTerminated) {
    size_t count = 0;
    while (zeroTerminated[count] != '\0') ++count;
    Assign(reinterpret_cast<const uint8_t*>(zeroTerminated), count);
  }

  // Appends as much of the given bytes as still fits.
  void Append(const uint8_t* bytes, size_t count) {
    size_t room = N - length;
    if (count > room) count = room;
    for (size_t i = 0; i < count; ++i) text[length + i] = bytes[i];
    length = static_cast<uint8_t>(length + count);
  }
  void Append(ByteView view) { Append(view.data, view.length); }
  void Append(const char* zeroTerminated) {
    size_t count = 0;
    while (zeroTerminated[count] != '\0') ++count;
    Append(reinterpret_cast<const uint8_t*>(zeroTerminated), count);
  }
  void Append(uint8_t c) {
    if (length < N) text[length++] = c;
  }

  // Cuts the text to at most `count` characters.
  void CutTo(uint16_t count) {
    if (length > count) length = static_cast<uint8_t>(count);
  }

  ByteView View() const { return ByteView{text, length}; }
  bool Equals(ByteView other) const {
    if (other.length != length) return false;
    for (uint16_t i = 0; i < length; ++i)
      if (text[i] != other.data[i]) return false;
    return true;
  }
  bool Equals(const char* zeroTerminated) const {
    uint16_t i = 0;
    for (; zeroTerminated[i] != '\0'; ++i)
      if (i >= length || text[i] != static_cast<uint8_t>(zeroTerminated[i])) return false;
    return i == length;
  }
};
