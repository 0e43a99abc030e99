#!/usr/bin/env bash
# Fails, naming each place, where code built for Windows uses a thread primitive that hangs
# under contention with the mingw-w64 tool chain: std::shared_mutex and std::shared_timed_mutex
# (winpthreads' rwlock), and GCC 12's barrier, latch, semaphores and atomic wait/notify, which
# have no futex there (std::jthread's stop token waits on one of those semaphores). Shared locks
# are etw::SharedMutex; threads that must meet use std::mutex with std::condition_variable.
#
#   check_thread_primitives.sh sources            the sources: each use, by file and line
#   check_thread_primitives.sh objects BUILD_DIR  a Windows build's own object files: each that
#                                                 calls an atomic wait or the rwlock, by the
#                                                 source file it was made from, with the lines
#                                                 there that look like the call
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
FOLDERS=(src etw tests bench tools fuzz)
# The project's shared lock is std::shared_mutex off Windows: its header alone may name it.
OWN_LOCK=etw/include/etw/shared_mutex.hpp
# The test of this check plants each of them in a scratch tree.
OWN_TEST=tests/support/check_thread_primitives_test.sh

check_sources() {
  local names='std::(shared_mutex|shared_timed_mutex|barrier|latch|counting_semaphore|binary_semaphore|jthread|stop_token|stop_source|stop_callback)\b'
  local waits='std::atomic_(flag_)?(wait|notify_one|notify_all)(_explicit)?\b'
  local headers='#[[:space:]]*include[[:space:]]*<(barrier|latch|semaphore|stop_token)>'
  local found
  # (comment lines, which may name what they avoid, aside)
  found=$(git grep -n -I -E "$names|$waits|$headers" -- "${FOLDERS[@]}" ":!$OWN_LOCK" ":!$OWN_TEST" |
    grep -v -E '^[^:]+:[0-9]+:[[:space:]]*(//|\*|#[[:space:]]*[^i])' || true)
  if [ -n "$found" ]; then
    echo "FAIL: a thread primitive that hangs on Windows (use etw::SharedMutex, or std::mutex" \
      "with std::condition_variable):" >&2
    echo "$found" >&2
    return 1
  fi
  echo "thread primitives: none of the broken ones in the sources"
}

sources_of() { # sources_of OBJECT BUILD_DIR: the sources it was compiled from
  local object=$1 build=$2 source
  if [[ $object == */test_batches/*.obj ]]; then
    # A batch of sources (cmake/test_batches.cmake) includes each by its path in the tree.
    sed -n "s|^#include \"\\(.*\\)\"\$|$ROOT/\\1|p" "$build/test_batches/$(basename "${object%.obj}")"
    return
  fi
  # CMakeFiles/<target>.dir/<path of the source>.obj
  source=${object#*CMakeFiles/*.dir/}
  source=${source%.obj}
  echo "$ROOT/${source//__/..}"
}

check_objects() {
  local build=$1 nm=x86_64-w64-mingw32-nm failed=0 object symbols source
  [ -d "$build" ] || { echo "FAIL: no build folder $build" >&2; return 1; }
  local count=0
  while IFS= read -r -d '' object; do
    count=$((count + 1))
    symbols=$("$nm" "$object" 2>/dev/null |
      grep -E '__waiter_pool_base|__atomic_wait_address|__atomic_notify_address|pthread_rwlock_' |
      awk '{print $NF}' | sort -u || true)
    [ -n "$symbols" ] || continue
    failed=1
    echo "FAIL: $object calls a primitive that hangs on Windows:" >&2
    printf '  %s\n' $symbols >&2
    local sources lines shown=0
    sources=$(sources_of "$object" "$build")
    for source in $sources; do
      [ -f "$source" ] || continue
      lines=$(grep -n -E '\.(wait|notify_one|notify_all|arrive_and_wait|acquire|release)\(|shared_mutex|jthread' \
        "$source" | sed "s|^|  $source:|" || true)
      [ -n "$lines" ] || continue
      ((shown++ > 0)) || echo "  the lines of its sources that look like it:" >&2
      echo "$lines" >&2
    done
    ((shown > 0)) || printf '  made from %s\n' $sources >&2
  done < <(find "$build" -path '*/CMakeFiles/*' -name '*.obj' -print0)
  ((count > 0)) || { echo "FAIL: no object files under $build" >&2; return 1; }
  ((failed == 0)) || return 1
  echo "thread primitives: none of the broken ones in the $count objects of $build"
}

case ${1:-} in
  sources) check_sources ;;
  objects) check_objects "${2:?usage: check_thread_primitives.sh objects BUILD_DIR}" ;;
  *) echo "usage: check_thread_primitives.sh sources | objects BUILD_DIR" >&2; exit 2 ;;
esac
