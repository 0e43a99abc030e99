#!/usr/bin/env bash
# Sets everything up, checks the set-up's cache of built dependencies and the formatting, then
# builds and runs every test: the normal build, the Windows cross build with its tests and smoke
# runs under Wine, and the Linux suite under AddressSanitizer + UndefinedBehaviorSanitizer and
# under ThreadSanitizer.
#
# Every step that can wait runs under a time limit and a name (tests/support/limit.sh): a step
# that hangs fails within its limit, says which step it was and what it was still waiting in,
# and leaves none of its processes behind. The limits are for a loaded two-core machine.
#
# While the normal build is made, two chains of builds go on in the background: the Windows
# dependencies' set-up, then the Windows build, at nice 19; and below it, at the lowest priority
# (SCHED_IDLE), the two sanitizer builds (which leave the benchmarks out), one after the other.
# They take only the processor time the normal build and the tests leave, the Windows chain
# first, since the first tests that wait for a background build are the Windows tests; the
# sanitizer builds then go on while the Windows tests wait on Wine. A phase of tests that needs
# one of them waits for it. Each phase's time is printed at the end.
#
# Those three builds compile the test programs in batches of sources (VELMORA_UNITY_TESTS); the
# normal build compiles each file on its own, as a developer's build does, so that a file that
# leans on another's includes fails there. It keeps only line tables for debugging (-g1).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tests/support/limit.sh"
JOBS=${VELMORA_JOBS:-$(nproc)}

TIMES=()
phase_name=
phase_started=$SECONDS
phase() { # phase NAME: ends the phase before (noting its time) and begins NAME
  if [ -n "$phase_name" ]; then TIMES+=("$phase_name: $((SECONDS - phase_started)) s"); fi
  phase_name=$1 phase_started=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

print_times() { # each phase's time so far, and each background step's
  phase ""
  echo "== times (total $SECONDS s)"
  printf '  %s\n' "${TIMES[@]}"
  local mark
  for mark in "${BUILDS_LOG:-/nonexistent}"/*.done; do
    [ -e "$mark" ] && echo "  $(basename "$mark" .done), in the background: $(cat "$mark")"
  done
  return 0
}

BUILDS_PID=
BUILDS_LOG=
builds_running() { # whether BUILDS_PID is still our running child (a PID is reused once reaped)
  local stat fields
  [ -n "$BUILDS_PID" ] && stat=$(cat "/proc/$BUILDS_PID/stat" 2>/dev/null) || return 1
  read -ra fields <<<"${stat##*) }"
  [ "${fields[0]}" != Z ] && [ "${fields[1]}" = "$$" ]
}
on_exit() {
  local status=$?
  # The background builds are our child, under their own limit: a SIGTERM ends that limit, which
  # ends the builds.
  if builds_running; then
    resume_builds # a held process would not act on the SIGTERM
    kill "$BUILDS_PID" 2>/dev/null || true
    wait "$BUILDS_PID" 2>/dev/null || true
  fi
  ((status == 0)) || echo "== FAILED in: $phase_name (status $status)" >&2
  print_times
  [ -z "$BUILDS_LOG" ] || rm -rf "$BUILDS_LOG"
}
trap on_exit EXIT

phase "set-up (Linux)"
limit 1200 "set-up: Debian packages, Dawn, lavapipe" bash "$ROOT/scripts/setup.sh" linux
source "$ROOT/scripts/env.sh"

run_ctest() { # run_ctest DIR [ctest options...]: each test has its own limit too (CMake's TIMEOUT)
  local dir=$1
  shift
  (cd "$ROOT/$dir" && limit 2700 "the tests of $dir (ctest)" ctest --output-on-failure -j"$JOBS" "$@")
}

phase "the set-up's parts and its cache of built dependencies"
limit 300 "the first command's set-up, with stand-ins (tests/setup/first_run_test.sh)" \
  bash "$ROOT/tests/setup/first_run_test.sh"
limit 300 "the cache of built dependencies, with a stand-in build (tests/setup/deps_cache_test.sh)" \
  bash "$ROOT/tests/setup/deps_cache_test.sh"
limit 300 "the key of the cached Windows dependencies (tests/setup/win_key_test.sh)" \
  bash "$ROOT/tests/setup/win_key_test.sh"

phase "formatting and thread primitives"
(cd "$ROOT" && find etw src tests bench tools fuzz \( -name '*.cpp' -o -name '*.hpp' \) -print0 |
  limit 600 "the formatting check (clang-format)" xargs -0 clang-format --dry-run --Werror)
limit 120 "the check for thread primitives that hang on Windows (sources)" \
  bash "$ROOT/tests/support/check_thread_primitives.sh" sources
limit 300 "the test of that check, on primitives planted in a scratch tree (tests/support/check_thread_primitives_test.sh)" \
  bash "$ROOT/tests/support/check_thread_primitives_test.sh"

# The background builds; each step's end is marked by BUILDS_LOG/STEP.done (or STEP.failed),
# holding its time, and its output is in BUILDS_LOG/STEP.log.
BUILDS_LOG=$(mktemp -d "${TMPDIR:-/tmp}/velmora-builds.XXXXXX")
background_step() { # background_step STEP COMMAND...
  local step=$1 from=$(($(date +%s) - RUN_STARTED)) status=0
  shift
  "$@" >"$BUILDS_LOG/$step.log" 2>&1 || status=$?
  local to=$(($(date +%s) - RUN_STARTED))
  echo "$((to - from)) s (from $from s to $to s into the run)" >"$BUILDS_LOG/$step.done"
  if ((status != 0)); then
    mv "$BUILDS_LOG/$step.done" "$BUILDS_LOG/$step.failed"
    return 1
  fi
}
windows_builds() {
  background_step windows-dependencies bash "$ROOT/scripts/setup.sh" windows &&
    background_step build-win bash "$ROOT/scripts/build_one.sh" build-win \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DVELMORA_UNITY_TESTS=ON
}
sanitizer_builds() {
  background_step build-asan bash "$ROOT/scripts/build_one.sh" build-asan \
    -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=address,undefined -DVELMORA_BENCHMARKS=OFF \
    -DVELMORA_UNITY_TESTS=ON &&
    background_step build-tsan bash "$ROOT/scripts/build_one.sh" build-tsan \
      -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=thread -DVELMORA_BENCHMARKS=OFF \
      -DVELMORA_UNITY_TESTS=ON
}
background_builds() { # two chains at once, so that one fills the other's idle stretches
  windows_builds &
  local windows=$! status=0
  chrt --idle 0 bash -c sanitizer_builds || status=1
  wait "$windows" || status=1
  return "$status"
}
export -f background_step windows_builds sanitizer_builds background_builds
RUN_STARTED=$(($(date +%s) - SECONDS))
export ROOT BUILDS_LOG JOBS RUN_STARTED
# (limit.sh itself, not the function, so that $! is the limit's own PID.)
bash "$VELMORA_LIMIT_SH" 5400 "the Windows dependencies, the Windows and the sanitizer builds" \
  nice -n 19 bash -c background_builds >"$BUILDS_LOG/background.log" 2>&1 &
BUILDS_PID=$!

# The background builds are held (SIGSTOP) while the Linux suites run, whose timing tests (a
# 60 frames a second capture within 0.5 %, the recorded 144 frames a second) do not stand even
# idle-priority compilers beside them on two cores; the Wine runs keep them going.
builds_tree() { # the background builds' processes: every descendant of their limit
  ps -e -o pid=,ppid= | awk -v top="$BUILDS_PID" '
    { parent[$1] = $2 }
    END { for (p in parent) { for (q = parent[p]; q in parent && q != top && q > 1; q = parent[q]) {}
                              if (q == top) print p } }'
}
signal_builds() { # signal_builds SIGNAL: twice, so that a process forked meanwhile is met too
  local pass pid
  for pass in 1 2; do
    for pid in $(builds_tree); do kill -s "$1" "$pid" 2>/dev/null || true; done
  done
}
hold_builds() { signal_builds STOP; }
resume_builds() { signal_builds CONT; }

wait_for_build() { # wait_for_build STEP: until that background step has ended
  local step=$1 failed
  while [ ! -f "$BUILDS_LOG/$step.done" ] && [ ! -f "$BUILDS_LOG/$step.failed" ]; do
    builds_running || break
    sleep 1
  done
  if [ -f "$BUILDS_LOG/$step.done" ]; then
    echo "== $step: made in the background in $(cat "$BUILDS_LOG/$step.done")"
    return 0
  fi
  for failed in "$BUILDS_LOG"/*.failed; do
    [ -e "$failed" ] || continue
    echo "FAIL: the background step $(basename "$failed" .failed) failed:" >&2
    tail -n 80 "${failed%.failed}.log" >&2
  done
  echo "FAIL: the background step $step did not end well:" >&2
  cat "$BUILDS_LOG/background.log" >&2
  return 1
}

phase "Linux build"
bash "$ROOT/scripts/build_one.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

phase "Linux tests"
hold_builds
run_ctest build
resume_builds

phase "waiting for the Windows build"
wait_for_build build-win
phase "Windows tests, smoke runs and package under Wine"
limit 3600 "the Windows part (scripts/test_windows.sh)" bash "$ROOT/scripts/test_windows.sh"

phase "waiting for the AddressSanitizer and UndefinedBehaviorSanitizer build"
wait_for_build build-asan
phase "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
hold_builds
# GCC 12's sanitizer runtime takes a dynamic TLS block of a loaded library (the GPU library's,
# Mesa's) that happens to start 16 bytes into a page for one with the header of glibc before 2.25,
# reads a range from before it, and the leak check's tracer then dies on it ("Tracer caught signal
# 11") after every test has passed. Since 2.25 those blocks are heap blocks, which the leak check
# scans without that interception.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build-asan -LE no_sanitizer
resume_builds

phase "waiting for the ThreadSanitizer build"
wait_for_build build-tsan
phase "tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/support/tsan_tbb.supp \
  run_ctest build-tsan -LE no_sanitizer

phase "" # the times follow from on_exit
