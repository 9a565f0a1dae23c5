/*
 * Splits directory lists and rewrites them in the host's form. DirectoryListEntries does the
 * splitting for the other functions, so they agree on what an entry is. HostFormPath converts a
 * list only when it has to, and ExportedPath appends to that result the start directories it
 * lacks.
 */
#include "platform/host/path_lists.h"

#include <algorithm>

#include "platform/host/dos_paths.h"

namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDosForm(std::string_view entry) {
  return entry.find('\\') != std::string_view::npos ||
         (entry.size() >= 2 && IsLetter(entry[0]) && entry[1] == ':');
}

// The host form's entries: mapped, empty ones left out.
std::vector<std::string> HostEntries(std::string_view list) {
  std::vector<std::string> entries;
  for (const std::string& entry : DirectoryListEntries(list)) {
    if (entry.empty()) continue;
    if (!IsDosForm(entry)) {
      entries.push_back(entry);
      continue;
    }
    // The view's length has 16 bits, so a longer entry is cut at 65535 instead of wrapping to a
    // small length.
    std::string host =
        HostPath(ByteView{reinterpret_cast<const uint8_t*>(entry.data()),
                          static_cast<uint16_t>(std::min<size_t>(entry.size(), 0xFFFF))});
    if (!host.empty()) entries.push_back(host);
  }
  return entries;
}

}  // namespace

std::string Joined(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& entry : entries) {
    // Testing `out` would drop the separator after a leading empty entry; the callers here pass
    // none.
    if (!out.empty()) out += ':';
    out += entry;
  }
  return out;
}

std::vector<std::string> DirectoryListEntries(std::string_view list) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = start;
    for (; end < list.size(); ++end) {
      char c = list[end];
      if (c == ';') break;
      // In "C:\TOOLS:/bin" the colon at 1 follows a lone letter and stays; the one at 8 ends the
      // entry.
      if (c == ':' && !(end == start + 1 && IsLetter(list[start]))) break;
    }
    entries.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::string HostFormPath(std::string_view list) {
  bool hostForm = list.find(';') == std::string_view::npos;
  if (hostForm)
    for (const std::string& entry : DirectoryListEntries(list))
      hostForm = hostForm && !IsDosForm(entry);
  // Returned before any splitting and joining, so its empty entries survive.
  if (hostForm) return std::string(list);
  return Joined(HostEntries(list));
}

std::string ExportedPath(std::string_view scriptList, std::string_view startList,
                         std::vector<std::string>& restored) {
  std::string hostForm = HostFormPath(scriptList);
  std::vector<std::string> kept = DirectoryListEntries(hostForm);
  restored.clear();
  for (const std::string& entry : DirectoryListEntries(startList)) {
    if (entry.empty()) continue;  // the current directory is never added by batrun
    // Entries are compared as exact text, so "/bin" and "/bin/" count as different directories.
    if (std::find(kept.begin(), kept.end(), entry) != kept.end()) continue;
    if (std::find(restored.begin(), restored.end(), entry) != restored.end()) continue;
    restored.push_back(entry);
  }
  if (restored.empty()) return hostForm;
  // An empty host form gets no ":", which would put an empty entry in front.
  return hostForm.empty() ? Joined(restored) : hostForm + ":" + Joined(restored);
}
