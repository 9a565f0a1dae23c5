// The shell hook that makes variables a script sets outlive it.
#pragma once

#include <string>

// The hook's text for "bash" or "zsh"; empty for another shell.
std::string ShellInitScript(const std::string& shell);
