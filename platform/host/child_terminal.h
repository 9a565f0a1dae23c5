// The terminal mode a child program starts with: the one that held when
// batrun started. Around a child the two modes are swapped, so the child
// finds the terminal as the user's shell left it, and batrun gets its own
// mode back afterwards.
#pragma once

// Remembers the controlling terminal's mode; called once, before anything
// changes it.
void RecordStartTerminalMode();

// Swaps the terminal's current mode with the one held (at first the mode of
// batrun's start). Two calls restore the state. Nothing happens without a
// controlling terminal, or when the two modes are the same.
void ExchangeTerminalMode();
