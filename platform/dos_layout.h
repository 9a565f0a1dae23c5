// Where DOS keeps what the core and the platforms read and write: the fields
// of a program segment prefix and of a memory control block, the limits of an
// environment block, and the little-endian word every field is stored as.
// Offsets and small accessors only, so that a 16-bit build shares them.
#pragma once

#include <cstdint>

// A word as DOS stores it: low byte first.
inline uint16_t LoadWord(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}
inline void StoreWord(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

constexpr uint16_t kParagraphBytes = 16;

// Program segment prefix.
constexpr uint16_t kPspParagraphs = 0x10;
constexpr uint16_t kPspSignature = 0x20CD;  // word at 0: INT 20h
constexpr uint16_t kPspParent = 0x16;       // word: the parent's PSP segment
constexpr uint16_t kPspEnvironment = 0x2C;  // word: the environment block's segment
constexpr uint16_t kPspFirstFcb = 0x5C;     // 16 bytes: the first name of the tail, parsed
constexpr uint16_t kPspSecondFcb = 0x6C;    // 20 bytes: the second
constexpr uint16_t kPspCommandTail = 0x80;  // length byte, characters, carriage return

// Memory control block: the paragraph just before the block it describes.
constexpr uint16_t kMcbType = 0;        // byte: kMcbMember, or kMcbLast for the chain's end
constexpr uint16_t kMcbOwner = 1;       // word: the owner's PSP segment; kMcbFree when free
constexpr uint16_t kMcbParagraphs = 3;  // word: the block's size in paragraphs
constexpr uint8_t kMcbMember = 'M';
constexpr uint8_t kMcbLast = 'Z';
constexpr uint16_t kMcbFree = 0;

// The first control block's segment is the word just before the list of lists.
constexpr uint16_t kListOfListsFirstMcb = 2;  // bytes before the list of lists

inline bool IsControlBlock(const uint8_t* mcb) {
  return mcb[kMcbType] == kMcbMember || mcb[kMcbType] == kMcbLast;
}
inline uint32_t ControlBlockBytes(const uint8_t* mcb) {
  return static_cast<uint32_t>(LoadWord(mcb + kMcbParagraphs)) * kParagraphBytes;
}

// An environment block holds at most this many bytes.
constexpr uint32_t kMaxEnvironmentBlock = 32768;

// The resident command interpreter's vector, and the instruction that a
// vector pointing nowhere in particular points at.
constexpr uint8_t kResidentInterpreterVector = 0x2E;
constexpr uint8_t kIretInstruction = 0xCF;
