// What the browser platform asks of the page's JavaScript. Both libraries
// (keys_worker.js, keys_async.js) answer these; in the Asyncify form the
// waits and the tick may give the page its turn.
#pragma once

#include <cstdint>

extern "C" {
// The next key, or -1 when none waits: a BIOS key word with bit 24 set, or a
// typed character's Unicode code point.
int web_next_key();
// 1 when a key waits.
int web_key_waiting();
// 1 once the page asked the run to stop.
int web_stop_requested();
// Returns after `milliseconds`, at Stop, or (when `forKey`) at a key.
void web_wait(int milliseconds, int forKey);
// Asked every few thousand instructions: 1 when a frame is due (the screen
// is to be shown and, on the page's own thread, the page given its turn).
int web_frame_due();
// Gives the page its turn (Asyncify form); nothing in a worker.
void web_yield();
// Ends the run with its exit code: throws to the page, which catches it
// where it started the run.
[[noreturn]] void web_exit(int code);
// The screen drawn now: glyphs and attributes of 80x25 cells, the cursor.
void web_show(const uint32_t* glyphs, const uint8_t* attributes, int columns, int rows,
              int cursorColumn, int cursorRow);
}
