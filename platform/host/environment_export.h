// The environment export: DOS keeps the master block after the program ends,
// but a host process cannot write into its parent shell. So at exit the
// changes a script made to the master block are written, as POSIX sh
// statements, to the file BATRUN_ENV_FILE names; the shell hook of
// `batrun shell-init` sources it before the next prompt.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/dos_memory.h"

// The statements that take a shell from the block `before` to the block
// `after` (both raw blocks: entries up to the empty entry): `export
// NAME='value'` for each variable that is new or changed, `unset NAME` for
// each that is gone. Values are single-quoted; code-page bytes become UTF-8.
// Names that are not shell identifiers, and the few the shells treat as more
// than a variable, are skipped.
//
// With `path`, PATH goes to the shell in host form and never without the
// directories of `path->atStart` (the PATH batrun started with): those the
// script left out follow its own, and `path->restored` names them. A PATH
// the script removed gives the shell the start's directories, not an unset.
struct PathExport {
  std::string atStart;
  std::vector<std::string> restored;
};
std::string EnvironmentExportStatements(const std::vector<uint8_t>& before,
                                        const std::vector<uint8_t>& after, CodePage page,
                                        PathExport* path = nullptr);

// A value in the shell's encoding: UTF-8 sequences it already holds (text
// that came from the host) are kept, every other byte from 80h up is taken
// as a code-page character.
std::string ValueToUtf8(const std::string& value, CodePage page);

// Adds the statements to the file: what it held (another program of the same
// command line may have written it) followed by the new statements, written
// beside it and renamed into place, so the file is whole or untouched.
// The programs take turns under a lock on the file's directory; when it
// stays taken for `lockBound`, nothing is written and `error` says so.
constexpr std::chrono::milliseconds kExportLockBound{30000};
bool AppendEnvironmentExport(const std::string& path, const std::string& statements,
                             std::string& error,
                             std::chrono::milliseconds lockBound = kExportLockBound);

// At exit: when `path` (BATRUN_ENV_FILE's value, or nullptr) names a file
// and the master block changed, adds the difference to that file (PATH as
// PathExport says, from `memory.hostPathAtStart`; the directories it kept
// are named in one line on standard error). A failure is reported on
// standard error. Once written, the block as it is now is the
// base of the next call, so calling it also before a child starts keeps the
// file in the order things happened: a child batrun appends its own changes
// after the parent's so far.
void ExportEnvironment(DosMemory& memory, const char* path);
