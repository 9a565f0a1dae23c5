/*
 * Makes one pass over the environment, matching entries against a table that pairs each name with
 * the member it fills, and separately turns the menu setting's text into a yes or no.
 */
#include "platform/host/host_settings.h"

#include <strings.h>

#include <cstring>

bool MenuArrowSetting(const char* setting, bool packed) {
  if (setting == nullptr) return packed;
  if (strcasecmp(setting, "arrows") == 0) return true;
  if (strcasecmp(setting, "digits") == 0) return false;
  return packed;
}

HostSettings ReadHostSettings(const char* const* environment) {
  struct Setting {
    const char* name;  // after "BATRUN_", with its "="
    const char* HostSettings::*value;
  };
  static constexpr Setting kSettings[] = {
      {"TRACE=", &HostSettings::trace},
      {"ENV_FILE=", &HostSettings::environmentFile},
      {"ENV_ROOM=", &HostSettings::environmentRoom},
      {"LINE_END=", &HostSettings::lineEnd},
      {"CHARSET=", &HostSettings::charset},
      {"CONSOLE=", &HostSettings::console},
      {"SCREEN=", &HostSettings::screenFile},
      {"KEYS=", &HostSettings::keyFile},
      {"MENU=", &HostSettings::menu},
  };
  HostSettings settings;
  for (; environment != nullptr && *environment != nullptr; ++environment) {
    const char* entry = *environment;
    // The 7 is the length of "BATRUN_", so entry + 7 is where the table's names are compared.
    if (entry[0] != 'B' || std::strncmp(entry, "BATRUN_", 7) != 0) continue;
    for (const Setting& setting : kSettings) {
      size_t length = std::strlen(setting.name);
      // The "=" is part of the match: "BATRUN_MENU=digits" matches 5 characters and its value
      // starts at 12. The null test keeps the first duplicate, even one with an empty value.
      if (std::strncmp(entry + 7, setting.name, length) == 0 && settings.*setting.value == nullptr)
        settings.*setting.value = entry + 7 + length;
    }
  }
  return settings;
}
