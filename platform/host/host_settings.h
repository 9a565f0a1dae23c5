// The BATRUN_ settings that start-up reads, found in one walk over the
// environment: a user's environment holds dozens of variables, and every
// getenv walks them all.
#pragma once

struct HostSettings {
  const char* trace = nullptr;            // BATRUN_TRACE
  const char* environmentFile = nullptr;  // BATRUN_ENV_FILE
  const char* environmentRoom = nullptr;  // BATRUN_ENV_ROOM
  const char* lineEnd = nullptr;          // BATRUN_LINE_END
  const char* charset = nullptr;          // BATRUN_CHARSET
  const char* console = nullptr;          // BATRUN_CONSOLE
  const char* screenFile = nullptr;       // BATRUN_SCREEN
  const char* keyFile = nullptr;          // BATRUN_KEYS
  const char* menu = nullptr;             // BATRUN_MENU
};

// BATRUN_MENU: `arrows` or `digits` (in any case); unset, empty or anything
// else keeps the packed program's choice, `packed`.
bool MenuArrowSetting(const char* setting, bool packed);

// Each setting's value as getenv gives it (the first entry of the name), or
// nullptr when the list ("NAME=value" texts, ending in a null pointer) has
// none. The values point into the list: batrun never changes its own
// environment, so they stay as they were at start for the whole run.
HostSettings ReadHostSettings(const char* const* environment);
