// Run's path search, kept: a Run asks the same few dozen names at every
// pass of a loop, nearly all of them absent from directories that have not
// changed. A search whose every absent name was answered by a watched
// listing is kept with what it found; while no watch has ended and no
// listing was read again since, the same search finds the same, and only
// the file it found is asked again.
#pragma once

#include "platform/dos_platform.h"
#include "platform/host/dos_paths.h"

// HostPlatform::SearchPath asks RecallKeptSearch first; on none it makes the
// core's search and hands what it found to KeepSearch. `dos` is asked the
// found file's attributes again.
bool RecallKeptSearch(DosPlatform& dos, ByteView fileName, ByteView directoryList,
                      uint16_t requiredAttributes, ByteView& result);
void KeepSearch(ByteView fileName, ByteView directoryList, uint16_t requiredAttributes,
                ByteView result);

// GetFileAttributes reports each answer here, with what it rested on. Only
// the answers of a search being made count.
void NoteAttributesAnswer(const DosResult& answer, const PathAnswerBasis& basis);
