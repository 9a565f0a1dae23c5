#include "console/standard_input.h"

void AttachStandardInput() {}
void ReadInputLine(CountedString<127>& line) { line.Clear(); }
void ResetStandardInput() {}
