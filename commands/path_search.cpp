#include "commands/path_search.h"

#include "platform/dos_platform.h"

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

// The end of the entry that starts at `start`: the next ";", or, where
// `colons` (a host's lists), the next ":" that does not end a lone drive
// letter. So "C:\TOOLS;/usr/bin:/bin" is three entries on the host.
uint16_t EntryEnd(ByteView list, uint16_t start, bool colons) {
  for (uint16_t i = start; i < list.length; ++i) {
    uint8_t c = list.data[i];
    if (c == ';') return i;
    if (c == ':' && colons && !(i == start + 1 && IsLetter(list.data[start]))) return i;
  }
  return list.length;
}

bool SearchEntries(ByteView fileName, ByteView directoryList, uint16_t requiredAttributes,
                   CountedString<kFoundPathCapacity>& result) {
  if (Qualifies(fileName, requiredAttributes)) {
    result.Assign(fileName);
    return true;
  }
  bool colons = Dos().Rules().colonSeparatedLists;
  uint16_t start = 0;
  while (start < directoryList.length) {
    uint16_t end = EntryEnd(directoryList, start, colons);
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

bool CoreSearchPath(ByteView fileName, ByteView directoryList, uint16_t requiredAttributes,
                    CountedString<kFoundPathCapacity>& result) {
  return SearchEntries(fileName, directoryList, requiredAttributes, result);
}

bool PathSearch(ByteView fileName, ByteView directoryList, uint16_t requiredAttributes,
                CountedString<kFoundPathCapacity>& result) {
  result.Clear();
  return Dos().SearchPath(fileName, directoryList, requiredAttributes, result);
}
