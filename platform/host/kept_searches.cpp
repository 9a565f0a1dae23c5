#include "platform/host/kept_searches.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/directory_names.h"
#include "platform/host/host_platform.h"

namespace {

struct KeptSearch {
  std::string fileName;
  std::string directoryList;
  uint16_t requiredAttributes = 0;
  std::string result;     // empty: nothing found
  DosResult answer{};     // the found file's attributes, as the search got them
  bool relative = false;  // a name was asked relative to the current directory
  std::string base;       // whose name was this then
  uint64_t epoch = 0;     // ListingsEpoch then
};

// The answers of the search being made, since RecallKeptSearch found none
// to give.
struct Recording {
  bool active = false;
  uint64_t epoch = 0;
  unsigned others = 0;     // answers other than an absence a watched listing gave
  bool lastOther = false;  // the latest answer was one of those
  DosResult last{};
  bool relative = false;
};

// A script runs a handful of programs in its loops; each Run makes up to
// three searches (.COM, .EXE, the bare name).
constexpr size_t kMaxKeptSearches = 16;

std::vector<KeptSearch> keptSearches;
size_t nextReplaced = 0;
Recording recording;

std::string_view Text(ByteView view) {
  return {reinterpret_cast<const char*>(view.data), view.length};
}

ByteView View(const std::string& text) {
  return ByteView{reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<uint16_t>(text.size())};
}

KeptSearch* Find(ByteView fileName, ByteView directoryList, uint16_t requiredAttributes) {
  for (KeptSearch& search : keptSearches)
    if (search.requiredAttributes == requiredAttributes && search.fileName == Text(fileName) &&
        search.directoryList == Text(directoryList))
      return &search;
  return nullptr;
}

KeptSearch& Slot(ByteView fileName, ByteView directoryList, uint16_t requiredAttributes) {
  if (KeptSearch* search = Find(fileName, directoryList, requiredAttributes)) return *search;
  if (keptSearches.size() < kMaxKeptSearches) return keptSearches.emplace_back();
  return keptSearches[nextReplaced++ % kMaxKeptSearches];
}

}  // namespace

void NoteAttributesAnswer(const DosResult& answer, const PathAnswerBasis& basis) {
  if (!recording.active) return;
  bool watchedAbsence = answer.error == kDosFileNotFound && ListingWatch(basis.listing) != 0;
  recording.lastOther = !watchedAbsence;
  if (!watchedAbsence) ++recording.others;
  recording.last = answer;
  recording.relative = recording.relative || basis.relative;
}

bool RecallKeptSearch(DosPlatform& dos, ByteView fileName, ByteView directoryList,
                      uint16_t requiredAttributes, ByteView& result) {
  recording = Recording{};
  uint64_t epoch = ListingsEpoch();
  const KeptSearch* search = Find(fileName, directoryList, requiredAttributes);
  if (search != nullptr && search->epoch == epoch &&
      (!search->relative || search->base == CurrentDirectoryName())) {
    // The names before the found one are as absent as they were; the found
    // one is asked again, and counts when it answers as it did.
    DosResult now = search->answer;
    if (!search->result.empty()) now = dos.GetFileAttributes(View(search->result));
    if (now.error == search->answer.error && now.value == search->answer.value &&
        ListingsEpoch() == epoch) {
      result = View(search->result);
      return true;
    }
  }
  recording.active = true;
  recording.epoch = ListingsEpoch();
  return false;
}

void KeepSearch(ByteView fileName, ByteView directoryList, uint16_t requiredAttributes,
                ByteView result) {
  if (!recording.active) return;
  recording.active = false;
  // Every answer but the found file's was an absence that a watch stands for.
  unsigned allowed = result.length != 0 && recording.lastOther ? 1 : 0;
  if (recording.others > allowed || ListingsEpoch() != recording.epoch) return;
  KeptSearch& search = Slot(fileName, directoryList, requiredAttributes);
  search.fileName.assign(Text(fileName));
  search.directoryList.assign(Text(directoryList));
  search.requiredAttributes = requiredAttributes;
  search.result.assign(Text(result));
  search.answer = result.length != 0 ? recording.last : DosResult{};
  search.relative = recording.relative;
  search.base.assign(recording.relative ? CurrentDirectoryName() : std::string_view());
  search.epoch = recording.epoch;
}

bool HostPlatform::SearchPath(ByteView fileName, ByteView directoryList,
                              uint16_t requiredAttributes,
                              CountedString<kFoundPathCapacity>& result) {
  ByteView kept;
  if (RecallKeptSearch(*this, fileName, directoryList, requiredAttributes, kept)) {
    result.Assign(kept);
    return kept.length != 0;
  }
  bool found = CoreSearchPath(fileName, directoryList, requiredAttributes, result);
  KeepSearch(fileName, directoryList, requiredAttributes, result.View());
  return found;
}
