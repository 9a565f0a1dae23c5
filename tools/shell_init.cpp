// The hook that `batrun shell-init bash|zsh` prints. It gives the shell a
// private directory (mode 0700, made once per shell) and exports
// BATRUN_ENV_FILE as a file in it; before each prompt it sources that file,
// if a program wrote it, and removes it. Hooks the user already has are kept
// and run after this one, with the exit status of the last command intact.
#include "tools/shell_init.h"

namespace {

// Shared by both shells: the private directory, in $XDG_RUNTIME_DIR, else
// $TMPDIR, else /tmp.
constexpr const char* kMakeDirectory = R"sh(if [ -z "${__batrun_env_dir-}" ]; then
  for __batrun_base in "${XDG_RUNTIME_DIR-}" "${TMPDIR-}" /tmp; do
    if [ -n "$__batrun_base" ] && [ -d "$__batrun_base" ] && [ -w "$__batrun_base" ]; then
      __batrun_env_dir=$(umask 077 && mktemp -d "$__batrun_base/batrun.XXXXXXXXXX" 2>/dev/null) && break
    fi
    __batrun_env_dir=
  done
  unset __batrun_base
  if [ -n "$__batrun_env_dir" ]; then
    export BATRUN_ENV_FILE="$__batrun_env_dir/env"
    __batrun_env_cleanup() { command rm -rf -- "$__batrun_env_dir"; }
)sh";

constexpr const char* kBashHook = R"sh(    __batrun_env_hook() {
      local __batrun_status=$?
      if [ -f "$__batrun_env_dir/env" ]; then
        if [ -O "$__batrun_env_dir/env" ]; then . "$__batrun_env_dir/env"; fi
        command rm -f -- "$__batrun_env_dir/env"
      fi
      return $__batrun_status
    }
    PROMPT_COMMAND="__batrun_env_hook${PROMPT_COMMAND:+$'\n'$PROMPT_COMMAND}"
    if [ -z "$(trap -p EXIT)" ]; then trap __batrun_env_cleanup EXIT; fi
)sh";

// emulate -L: the file is read with the shell's default options, whatever
// the user has set, and the user's options come back afterwards.
constexpr const char* kZshHook = R"sh(    __batrun_env_hook() {
      local __batrun_status=$?
      emulate -L zsh
      if [[ -f "$__batrun_env_dir/env" ]]; then
        if [[ -O "$__batrun_env_dir/env" ]]; then . "$__batrun_env_dir/env"; fi
        command rm -f -- "$__batrun_env_dir/env"
      fi
      return $__batrun_status
    }
    typeset -ga precmd_functions zshexit_functions
    precmd_functions=(__batrun_env_hook $precmd_functions)
    zshexit_functions+=(__batrun_env_cleanup)
)sh";

constexpr const char* kClose = R"sh(  else
    echo "batrun: shell-init: no private directory could be made for the environment export" >&2
  fi
fi
)sh";

}  // namespace

std::string ShellInitScript(const std::string& shell) {
  const char* hook = shell == "bash" ? kBashHook : shell == "zsh" ? kZshHook : nullptr;
  if (hook == nullptr) return "";
  return std::string("# batrun: variables that scripts set stay set in this shell.\n") +
         kMakeDirectory + hook + kClose;
}
