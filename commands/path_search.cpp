#include "commands/path_search.h"

#include "platform/dos_platform.h"
#include "platform/platform_hints.h"

namespace {

bool Qualifies(ByteView candidate, uint16_t requiredAttributes) {
  if (candidate.length > kFoundPathCapacity) return false;
  DosResult query = Dos().GetFileAttributes(candidate);
  if (query.error != kDosOk) return false;
  if ((query.value & (kAttrDirectory | kAttrVolume)) != 0) return false;
  return (query.value & requiredAttributes) == requiredAttributes;
}

bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The end of the entry that starts at `start`.
uint16_t EntryEnd(ByteView list, uint16_t start, uint8_t separator) {
  uint16_t from = start;
  for (;;) {
    const uint8_t* found =
        FindByte(list.data + from, static_cast<uint16_t>(list.length - from), separator);
    if (found == nullptr) return list.length;
    uint16_t i = static_cast<uint16_t>(found - list.data);
    bool endsDriveLetter = separator == ':' && i == start + 1 && IsLetter(list.data[start]);
    if (!endsDriveLetter) return i;
    from = static_cast<uint16_t>(i + 1);
  }
}

bool SearchEntries(ByteView fileName, ByteView directoryList, uint16_t requiredAttributes,
                   CountedString<kFoundPathCapacity>& result) {
  if (Qualifies(fileName, requiredAttributes)) {
    result.Assign(fileName);
    return true;
  }
  bool semicolons = FindByte(directoryList.data, directoryList.length, ';') != nullptr;
  uint8_t separator = semicolons || !Dos().Rules().colonSeparatedLists ? ';' : ':';
  uint16_t start = 0;
  while (start < directoryList.length) {
    uint16_t end = EntryEnd(directoryList, start, separator);
    ByteView entry{directoryList.data + start, static_cast<uint16_t>(end - start)};
    bool needsBackslash = entry.length == 0 || (entry.data[entry.length - 1] != ':' &&
                                                entry.data[entry.length - 1] != '\\');
    uint16_t length =
        static_cast<uint16_t>(entry.length + (needsBackslash ? 1 : 0) + fileName.length);
    if (length <= kFoundPathCapacity) {
      CountedString<kFoundPathCapacity> candidate;
      candidate.Assign(entry);
      if (needsBackslash) candidate.Append('\\');
      candidate.Append(fileName);
      if (Qualifies(candidate.View(), requiredAttributes)) {
        result = candidate;
        return true;
      }
    }
    start = static_cast<uint16_t>(end + 1);
  }
  return false;
}

}  // namespace

bool PathSearch(ByteView fileName, ByteView directoryList, uint16_t requiredAttributes,
                CountedString<kFoundPathCapacity>& result) {
  result.Clear();
  ByteView kept;
  PlatformHints* hints = Hints();
  if (hints != nullptr &&
      hints->RecallPathSearch(fileName, directoryList, requiredAttributes, kept)) {
    result.Assign(kept);
    return kept.length != 0;
  }
  bool found = SearchEntries(fileName, directoryList, requiredAttributes, result);
  if (hints != nullptr)
    hints->PathSearchMade(fileName, directoryList, requiredAttributes, result.View());
  return found;
}
