// The instruction handlers, one per instruction of the encoding table. Each
// takes the current Activation and reads its own operands.
#pragma once

#include "runtime/activation.h"

void End(Activation& a);          // runtime/execute_from.cpp
void Beep(Activation& a);         // console/messages.cpp
void Clock(Activation& a);        // console/clock.cpp
void ClearEol(Activation& a);     // console/screen_instructions.cpp
void ClearScreen(Activation& a);  // console/screen_instructions.cpp
void Color(Activation& a);        // console/screen_instructions.cpp
void ShowDate(Activation& a);     // console/screen_instructions.cpp
void Wait(Activation& a);         // console/screen_instructions.cpp
void Echo(Activation& a);         // console/messages.cpp
void ForFiles(Activation& a);     // runtime/for_files.cpp
void Goto(Activation& a);         // runtime/control_flow.cpp, Goto and Jump
void If(Activation& a);           // runtime/control_flow.cpp
void Pause(Activation& a);        // console/messages.cpp
void Shift(Activation& a);        // variables/variable_instructions.cpp
void Set(Activation& a);          // variables/variable_instructions.cpp, both codes
void Locate(Activation& a);       // console/screen_instructions.cpp
void GetKey(Activation& a);       // console/prompts.cpp
void Input(Activation& a);        // console/prompts.cpp
void Call(Activation& a);         // runtime/control_flow.cpp
void Return(Activation& a);       // runtime/control_flow.cpp
void Exit(Activation& a);         // runtime/control_flow.cpp
void Menu(Activation& a);         // console/menu.cpp
void Count(Activation& a);        // runtime/count.cpp
void RunCommand(Activation& a);   // commands/run_command.cpp
