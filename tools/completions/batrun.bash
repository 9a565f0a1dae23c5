# bash completion for batrun
_batrun() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="run asm disasm pack import shell-init help"
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
    return
  fi
  local command=${COMP_WORDS[1]}
  case $command in
    shell-init)
      [ "$COMP_CWORD" -eq 2 ] && mapfile -t COMPREPLY < <(compgen -W "bash zsh" -- "$cur")
      return ;;
    help)
      [ "$COMP_CWORD" -eq 2 ] && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
      return ;;
  esac
  case $prev in
    --line-end) mapfile -t COMPREPLY < <(compgen -W "lf crlf" -- "$cur"); return ;;
    --target) mapfile -t COMPREPLY < <(compgen -W "dos host" -- "$cur"); return ;;
    --charset) mapfile -t COMPREPLY < <(compgen -W "utf-8 cp" -- "$cur"); return ;;
    --menu) mapfile -t COMPREPLY < <(compgen -W "arrows digits" -- "$cur"); return ;;
  esac
  if [[ $cur == -* ]]; then
    local options=""
    case $command in
      run) [ "$COMP_CWORD" -eq 2 ] && options="--trace --help" ;;
      pack) options="--line-end --charset --menu --target -o --help" ;;
      asm | import) options="-o --help" ;;
      disasm) options="--help" ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _batrun batrun
