// The front end's help: the usage line, the whole help, each command's own
// help, and the nearest command to a mistyped one.
#pragma once

#include <string>

extern const char* const kUsage;

// Every command, the settings and the exit codes.
std::string GeneralHelp();

// One command's help; empty when there is no such command.
std::string CommandHelp(const std::string& command);

// The known command nearest to `word` (a typo or a prefix of it); empty
// when none is near.
std::string NearestCommand(const std::string& word);
