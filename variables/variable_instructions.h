// The shared assignment step of GetKey, Input and Count: AssignVariable,
// declared by runtime/layer_services.h, is defined with Set and Shift in
// variable_instructions.cpp.
#pragma once

#include "runtime/layer_services.h"

// "Environment is full" on the script's output: the console's message,
// defined there (console/messages.cpp), so that the variables include
// nothing of the console.
void ReportEnvironmentFull();
