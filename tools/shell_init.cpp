#include "tools/shell_init.h"

std::string ShellInitScript(const std::string&) { return ""; }
