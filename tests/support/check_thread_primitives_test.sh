#!/usr/bin/env bash
# Checks the check for thread primitives that hang on Windows (check_thread_primitives.sh) in a
# scratch tree of its own: each primitive it knows, planted in a source file of its own, is named
# by file and line, and a tree without them (comments that name them, plain mutexes) passes; each
# planted in an object file of a Windows build's layout, compiled with the tool chain, is named
# with the symbols that give it away, and an object with a plain mutex passes. Each run of the
# check has a time limit.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/tests/support/limit.sh"
CXX=x86_64-w64-mingw32-g++-posix

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-primitives.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/tree"

fail() {
  echo "FAIL: thread primitives check: $*" >&2
  exit 1
}

# NAME|LINE: a source line that uses a primitive the check must name.
SOURCE_CASES=(
  "shared_mutex|std::shared_mutex lock;"
  "shared_timed_mutex|std::shared_timed_mutex lock;"
  "barrier|std::barrier<> meeting(2);"
  "latch|std::latch done(1);"
  "counting_semaphore|std::counting_semaphore<4> slots(0);"
  "binary_semaphore|std::binary_semaphore ready(0);"
  "jthread|std::jthread worker;"
  "stop_token|void run(std::stop_token token);"
  "stop_source|std::stop_source source;"
  "stop_callback|std::stop_callback on_stop(token, [] {});"
  "atomic_wait|std::atomic_wait(&value, 0);"
  "atomic_wait_explicit|std::atomic_wait_explicit(&value, 0, std::memory_order_acquire);"
  "atomic_notify_one|std::atomic_notify_one(&value);"
  "atomic_notify_all|std::atomic_notify_all(&value);"
  "atomic_flag_wait|std::atomic_flag_wait(&flag, false);"
  "atomic_flag_notify_one|std::atomic_flag_notify_one(&flag);"
  "atomic_flag_notify_all_explicit|std::atomic_flag_notify_all_explicit(&flag);"
  "include_barrier|#include <barrier>"
  "include_latch|#include <latch>"
  "include_semaphore|#include <semaphore>"
  "include_stop_token|#include <stop_token>"
)
# Lines the check must let through.
CLEAN_SOURCE='#include <mutex>
// Not std::shared_mutex, nor std::atomic_wait: they hang on Windows.
std::mutex lock;
std::condition_variable changed;'

# NAME|SYMBOLS|CODE: an object's code and the symbols the check must name for it.
OBJECT_CASES=(
  "atomic_wait|__atomic_wait_address __waiter_pool_base|#include <atomic>
std::atomic<int> value{0};
void f() { value.wait(1); }"
  "atomic_notify|__atomic_notify_address __waiter_pool_base|#include <atomic>
std::atomic<int> value{0};
void f() { value.notify_all(); }"
  "semaphore|__waiter_pool_base|#include <semaphore>
std::counting_semaphore<4> slots(0);
void f() { slots.acquire(); }"
  "shared_mutex|pthread_rwlock_rdlock pthread_rwlock_unlock|#include <shared_mutex>
std::shared_mutex lock;
void f() { lock.lock_shared(); lock.unlock_shared(); }"
)
CLEAN_OBJECT='#include <mutex>
std::mutex lock;
void f() { lock.lock(); lock.unlock(); }'

# A tree with the check in its place and src/ as given; the check's output in $work/NAME.out.
new_tree() {
  rm -rf "$tree"
  mkdir -p "$tree/tests/support" "$tree/src"
  cp "$ROOT/tests/support/check_thread_primitives.sh" "$tree/tests/support/"
}
check() { # check NAME ARGS...: runs the check; fails the test unless it ends with 0 or 1
  local name=$1 status=0
  shift
  (cd "$tree" && git init -q . && git add -A) || fail "no scratch repository"
  limit 120 "thread primitives check: the check ($name)" \
    bash "$tree/tests/support/check_thread_primitives.sh" "$@" >"$work/$name.out" 2>&1 || status=$?
  ((status <= 1)) || fail "$name: the check ended with $status:"$'\n'"$(cat "$work/$name.out")"
  return "$status"
}

echo "thread primitives check: sources without the primitives pass"
new_tree
echo "$CLEAN_SOURCE" >"$tree/src/clean.cpp"
check clean-sources sources || fail "sources without the primitives failed:"$'\n'"$(cat "$work/clean-sources.out")"

echo "thread primitives check: each of ${#SOURCE_CASES[@]} primitives planted in the sources is named"
for case in "${SOURCE_CASES[@]}"; do
  IFS='|' read -r name line <<<"$case"
  printf '#include <atomic>\n%s\n' "$line" >"$tree/src/uses_$name.cpp"
done
if check planted-sources sources; then
  fail "the planted sources passed:"$'\n'"$(cat "$work/planted-sources.out")"
fi
for case in "${SOURCE_CASES[@]}"; do
  IFS='|' read -r name line <<<"$case"
  grep -Fxq "src/uses_$name.cpp:2:$line" "$work/planted-sources.out" ||
    fail "$name is not named:"$'\n'"$(cat "$work/planted-sources.out")"
done
grep -q "src/clean.cpp" "$work/planted-sources.out" &&
  fail "lines without the primitives were named:"$'\n'"$(cat "$work/planted-sources.out")"

echo "thread primitives check: each of ${#OBJECT_CASES[@]} primitives planted in a Windows object is named"
command -v "$CXX" >/dev/null || fail "no $CXX (the Windows tool chain) to compile objects with"
new_tree
objects="$tree/build/src/CMakeFiles/plant.dir/src"
mkdir -p "$objects"
compile() { # compile NAME CODE: src/NAME.cpp and its object, as a Windows build lays it out
  echo "$2" >"$tree/src/$1.cpp"
  limit 120 "thread primitives check: compiling $1" \
    "$CXX" -std=c++20 -O2 -c "$tree/src/$1.cpp" -o "$objects/$1.cpp.obj" ||
    fail "$1 did not compile"
}
compile clean "$CLEAN_OBJECT"
check clean-objects objects "$tree/build" ||
  fail "an object without the primitives failed:"$'\n'"$(cat "$work/clean-objects.out")"
for case in "${OBJECT_CASES[@]}"; do
  IFS='|' read -r name symbols code <<<"${case%%$'\n'*}"
  compile "$name" "$code"$'\n'"${case#*$'\n'}"
done
if check planted-objects objects "$tree/build"; then
  fail "the planted objects passed:"$'\n'"$(cat "$work/planted-objects.out")"
fi
for case in "${OBJECT_CASES[@]}"; do
  IFS='|' read -r name symbols code <<<"${case%%$'\n'*}"
  # The object's paragraph: its FAIL line and the lines below it up to the next FAIL line.
  said=$(awk -v object="$objects/$name.cpp.obj" '/^FAIL: / { inside = index($0, object) > 0 }
    inside' "$work/planted-objects.out")
  [ -n "$said" ] || fail "$name's object is not named:"$'\n'"$(cat "$work/planted-objects.out")"
  for symbol in $symbols; do
    grep -q "^  .*$symbol" <<<"$said" || fail "$name: no symbol with $symbol is named:"$'\n'"$said"
  done
  grep -Fq "src/$name.cpp" <<<"$said" || fail "$name: its source is not named:"$'\n'"$said"
done
grep -q "clean.cpp.obj" "$work/planted-objects.out" &&
  fail "an object without the primitives was named:"$'\n'"$(cat "$work/planted-objects.out")"
echo "thread primitives check: all passed"
