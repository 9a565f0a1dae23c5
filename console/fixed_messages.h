// The texts the instructions write themselves, each stated once. Pass them as
// LiteralText(...), which counts their characters.
#pragma once

constexpr char kUnknownCommand[] = "Ukjent kommando";  // Run: no program of that name
constexpr char kEnvironmentFull[] = "Environment is full";
constexpr char kDefaultPausePrompt[] = "Press any key...";
constexpr char kSelectPrompt[] = "Select: ";  // Menu, after the items
