#!/usr/bin/env bash
# Makes the Debian package in the build directory BUILD (cpack -G DEB),
# unpacks it into a scratch directory and checks that it holds what a user
# installs: batrun that runs from there, its man page, both completions, the
# docs and the copyright file in Debian's machine-readable format.
#
#   tests/package/check_deb.sh BUILD
set -euo pipefail
build=$1
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/batrun_*.deb | head -n 1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
fail() { echo "check_deb: $*" >&2; exit 1; }

version=$("$root/usr/bin/batrun" --version) || fail "batrun --version failed"
[[ $version == "batrun "* ]] || fail "unexpected version line: $version"
for file in usr/share/man/man1/batrun.1.gz usr/share/bash-completion/completions/batrun \
            usr/share/zsh/vendor-completions/_batrun usr/share/doc/batrun/docs/assembly.md \
            usr/share/doc/batrun/examples/hello.bsa; do
  [ -s "$root/$file" ] || fail "the package has no $file"
done
# The installed README's links to the docs/ pages lead to the installed pages.
doc=$root/usr/share/doc/batrun
for page in $(grep -o '](docs/[^)#]*' "$doc/README.md" | cut -c3- | sort -u); do
  [ -s "$doc/$page" ] || fail "the README links to $page, which the package lacks"
done
# The copyright file: the format's first line, one Files paragraph, and the
# licence's text as LICENSE has it.
copyright=$root/usr/share/doc/batrun/copyright
[ -s "$copyright" ] || fail "the package has no usr/share/doc/batrun/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'Files: \*' "$copyright" || fail "the copyright file has no Files paragraph"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat licence"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
diff <(sed -n '/^Permission/,$p' "$source_dir/LICENSE") \
     <(sed -n '/^ Permission/,$p' "$copyright" | sed 's/^ //; s/^\.$//') >/dev/null ||
  fail "the copyright file's licence text differs from LICENSE"
# The man page names every command and exit code 255.
page=$(gzip -dc "$root/usr/share/man/man1/batrun.1.gz")
for word in run asm disasm pack import 'shell\-init' help 255 BATRUN_TRACE BATRUN_LINE_END; do
  grep -qF -- "$word" <<<"$page" || fail "the man page does not mention $word"
done
# The installed program runs an installed example and packs it.
out=$("$root/usr/bin/batrun" run "$root/usr/share/doc/batrun/examples/hello.bsa")
[[ $out == "Hello, world!"* ]] || fail "the example printed: $out"
"$root/usr/bin/batrun" pack "$root/usr/share/doc/batrun/examples/hello.bsa" -o "$root/hello"
[[ $("$root/hello") == "Hello, world!"* ]] || fail "the packed example does not run"
echo "check_deb: $(basename "$deb") installs $version"
