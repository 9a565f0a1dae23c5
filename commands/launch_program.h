// Starting what Run resolved: directly, through the command interpreter that
// COMSPEC names, or through the resident interpreter's hook.
#pragma once

#include "runtime/activation.h"
#include "runtime/counted_string.h"

// Starts the command with its argument tail and stores the outcome in the
// Activation's error level. The interpreter bit of the Activation's opcode
// chooses between a direct start and an interpreter line.
void LaunchProgram(Activation& a, ByteView command, ByteView argumentTail);

// Hands a line to the resident command interpreter (interrupt 2Eh).
void PassToShell(ByteView line);
