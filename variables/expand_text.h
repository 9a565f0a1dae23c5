// The %-substitution applied to instruction texts.
#pragma once

#include <cstdint>

#include "runtime/counted_string.h"
#include "runtime/layer_services.h"

// How many references one text may replace. A value that brings its own
// reference back (a %1 whose text is %1) would rescan without end; after
// this many replacements the '%' characters left are removed.
constexpr uint16_t kMaxReplacements = 256;

// ExpandText, declared by runtime/layer_services.h, is defined here.
