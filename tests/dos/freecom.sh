#!/usr/bin/env bash
# DOS programs under FreeCOM itself, the real interpreter of FreeDOS, in one
# boot of QEMU: AUTOEXEC.BAT runs them and writes what it sees to COM1. The
# interpreter's block is small (/E:256):
#   - variables a program sets stay in the first interpreter's block, from a
#     batch and from under a secondary COMMAND /C;
#   - "Environment is full" when the room is used up, the rest intact;
#   - an interpreter line goes through COMSPEC (FreeDOS's 2Eh vector is an
#     IRET in the kernel: no hook);
#   - the exit code is the batch's error level;
#   - Ctrl-Break (QEMU's monitor: sendkey ctrl-pause) in a key wait ends the
#     program with 255, and FreeCOM asks nothing.
#
#   freecom.sh BATRUN FLOPPY
set -euo pipefail
batrun=$(realpath "$1")
floppy=$(realpath "$2")
qemu=${QEMU:-qemu-system-i386}
work=$(mktemp -d)
qemu_pid=
cleanup() {
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  echo "--- COM1 ---" >&2
  cat serial.txt >&2 2>/dev/null || true
  exit 1
}

pack() {  # NAME, then the source on standard input
  cat > "$1.bsa"
  "$batrun" pack --target dos "$1.bsa" -o "$1.EXE"
}
pack SETB <<'BSA'
    Set "FROMBATCH=yes"
    End
BSA
pack SETC <<'BSA'
    Set "UNDERC=yes"
    End
BSA
pack FULL <<'BSA'
    Set "SMALL=fits"
    Set "BIG1=012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
    Set "BIG2=012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
    End
BSA
pack LINE <<'BSA'
    Run shell "ECHO through COMSPEC > COM1"
    End
BSA
pack CODE <<'BSA'
    Exit 7
BSA
pack WAIT <<'BSA'
    Set "BEFORE=break"
    Echo "ready>COM1"
    GetKey "" K 0
    Echo "not reached>COM1"
    End
BSA
printf '\xB0\x01\xE6\xF4\xCD\x20' > OFF.COM

cp "$floppy" A.IMG
chmod u+w A.IMG
printf 'SHELL=A:\\COMMAND.COM A:\\ /E:256 /P\r\n' > CONFIG.SYS
cat > AUTOEXEC.BAT <<'BAT'
@ECHO OFF
ECHO boot > COM1
PATH=A:\
A:\SETB.EXE
ECHO batch=%FROMBATCH% > COM1
COMMAND /C A:\SETC.EXE
ECHO commandc=%UNDERC% > COM1
A:\FULL.EXE > COM1
ECHO small=%SMALL% big2=%BIG2% batch=%FROMBATCH% > COM1
A:\LINE.EXE
A:\CODE.EXE
IF ERRORLEVEL 7 IF NOT ERRORLEVEL 8 ECHO code=7 > COM1
A:\WAIT.EXE
IF ERRORLEVEL 255 ECHO break=255 before=%BEFORE% > COM1
IF NOT ERRORLEVEL 255 ECHO break=below 255 > COM1
A:\OFF.COM
BAT
sed -i 's/$/\r/' AUTOEXEC.BAT
mcopy -o -i A.IMG CONFIG.SYS AUTOEXEC.BAT SETB.EXE SETC.EXE FULL.EXE LINE.EXE CODE.EXE WAIT.EXE OFF.COM ::/

mkfifo monitor.in monitor.out
cat monitor.out > /dev/null &

# Waits up to $2 tenths of a second for PATTERN on COM1 (or for QEMU to end).
wait_serial() {
  for _ in $(seq "${2:-300}"); do
    grep -q "$1" serial.txt 2>/dev/null && return 0
    kill -0 "$qemu_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The kernel now and then stops for good while it sets up its disks: a boot
# that has not reached AUTOEXEC.BAT in 8 s is made again, three times at most.
for attempt in 1 2 3; do
  rm -f serial.txt
  "$qemu" -accel tcg -m 16 -display none -no-reboot -net none \
    -drive file=A.IMG,if=floppy,format=raw,index=0 -boot order=a,menu=off \
    -serial file:serial.txt -monitor pipe:monitor \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 > qemu.log 2>&1 &
  qemu_pid=$!
  wait_serial '^boot' 80 && break
  kill "$qemu_pid" 2>/dev/null
  wait "$qemu_pid" 2>/dev/null || true
  [ "$attempt" = 3 ] && fail "FreeDOS did not boot"
done
wait_serial '^ready' || fail "the key wait was not reached"
echo "sendkey ctrl-pause" > monitor.in
for _ in $(seq 300); do
  kill -0 "$qemu_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$qemu_pid" 2>/dev/null; then
  fail "FreeDOS did not power off within 30 s of the Ctrl-Break"
fi
qemu_pid=

expected=$(printf '%s\n' 'boot' 'batch=yes' 'commandc=yes' 'Environment is full' \
  'small=fits big2= batch=yes' 'through COMSPEC' 'code=7' 'ready' 'break=255 before=break')
actual=$(tr -d '\r' < serial.txt | sed 's/[[:space:]]*$//' | grep -v '^$')
[ "$actual" = "$expected" ] || fail "COM1 differs; expected:
$expected"
