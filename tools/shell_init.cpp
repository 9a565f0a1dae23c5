// The hook that `batrun shell-init bash|zsh` prints. It gives the shell a
// private directory (mode 0700, made once per shell) and exports
// BATRUN_ENV_FILE as a file in it; before each prompt it takes that file, if
// a program wrote it, and reads it. Hooks the user already has are kept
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

// Shared by both hooks: the file is taken under the lock the writers hold
// (a rename to a private name), so a program that ends while it is read
// appends to a new file instead of losing its lines to the removal.
constexpr const char* kTakeFile =
    R"sh(      if [ -e "$__batrun_env_dir/env" ] || [ -L "$__batrun_env_dir/env" ]; then
        if command -v flock >/dev/null 2>&1; then
          command flock "$__batrun_env_dir" mv -f -- "$__batrun_env_dir/env" "$__batrun_env_dir/taken"
        else
          command mv -f -- "$__batrun_env_dir/env" "$__batrun_env_dir/taken"
        fi
)sh";

// A name the shell cannot assign (bash's PPID, a read-only special) gives an
// error that bash reports and passes over; it is kept quiet.
constexpr const char* kBashHook =
    R"sh(    __batrun_env_hook() {
      local __batrun_status=$?
)sh"
    "%TAKE%"
    R"sh(        if [ -f "$__batrun_env_dir/taken" ] && [ ! -L "$__batrun_env_dir/taken" ] &&
          [ -O "$__batrun_env_dir/taken" ]; then
          . "$__batrun_env_dir/taken" 2>/dev/null
        fi
        command rm -f -- "$__batrun_env_dir/taken"
      fi
      return $__batrun_status
    }
    PROMPT_COMMAND="__batrun_env_hook${PROMPT_COMMAND:+$'\n'$PROMPT_COMMAND}"
    if [ -z "$(trap -p EXIT)" ]; then trap __batrun_env_cleanup EXIT; fi
)sh";

// emulate -L: the file is read with the shell's default options, whatever
// the user has set, and the user's options come back afterwards. zsh stops
// reading a file at an assignment to a read-only parameter (PPID, LINENO,
// ZSH_SUBSHELL, ...), so the statements are split with zsh's own parser
// (z) and run one at a time: a statement that fails never stops the rest.
constexpr const char* kZshHook =
    R"sh(    __batrun_env_hook() {
      local __batrun_status=$?
      emulate -L zsh
)sh"
    "%TAKE%"
    R"sh(        if [[ -f "$__batrun_env_dir/taken" && ! -L "$__batrun_env_dir/taken" &&
              -O "$__batrun_env_dir/taken" ]]; then
          local -a __batrun_words __batrun_statement
          local __batrun_word
          __batrun_words=("${(@z)$(<"$__batrun_env_dir/taken")}")
          for __batrun_word in "${__batrun_words[@]}" ';'; do
            if [[ $__batrun_word == ';' ]]; then
              (( $#__batrun_statement )) && eval "${(j: :)__batrun_statement}" 2>/dev/null
              __batrun_statement=()
            else
              __batrun_statement+=("$__batrun_word")
            fi
          done
        fi
        command rm -f -- "$__batrun_env_dir/taken"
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
  std::string body = hook;
  size_t take = body.find("%TAKE%");
  body.replace(take, 6, kTakeFile);
  return std::string("# batrun: variables that scripts set stay set in this shell.\n") +
         kMakeDirectory + body + kClose;
}
