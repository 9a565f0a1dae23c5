#!/usr/bin/env bash
# A portable build calls nothing that only Linux has and reads nothing in
# /proc: checked on the objects of batrun's own code (the C library linked
# into the program has Linux's own calls, which a port's library replaces).
#
#   no_linux_calls.sh OBJECT_OR_ARCHIVE...
set -euo pipefail
linux_only=(clone clone3 syscall unshare setns personality prctl
            epoll_create epoll_create1 epoll_ctl epoll_wait epoll_pwait
            inotify_init inotify_init1 inotify_add_watch inotify_rm_watch
            statfs fstatfs statfs64 fstatfs64 signalfd eventfd timerfd_create pidfd_open
            memfd_create getdents getdents64 mremap sendfile splice tee
            sched_setaffinity sched_getaffinity pthread_getattr_default_np pthread_getattr_np)
calls=$(nm -u "$@" 2>/dev/null | awk 'NF == 2 && $1 == "U" {print $2}' | sort -u)
[ -n "$calls" ] || { echo "no calls read from $*"; exit 1; }
found=0
for name in "${linux_only[@]}"; do
  if grep -qx "$name" <<<"$calls"; then
    echo "a Linux-only call: $name"
    found=1
  fi
done
for file in "$@"; do
  if grep -qa '/proc/' "$file"; then
    echo "a path in /proc: $file"
    found=1
  fi
done
[ "$found" = 0 ] && echo "no Linux-only call and no /proc path in $# files"
exit "$found"
