#!/usr/bin/env bash
# Checks the cache of built dependencies (scripts/deps_cache.sh) through set-ups with a stand-in
# build (stand_in_setup.sh), in a cache of its own: the same key takes the finished entry as it
# is and a changed key builds anew; a failed build leaves nothing behind; a damaged entry, a
# half-built one among them, is not used but built again, with one line saying so; set-ups that
# start at once all end with the whole entry, whether one builds while the others wait or all
# build and the first to finish wins; a new entry removes, with one line saying so, the entries
# not among the three used last, but never one that a running set-up holds in use. Every set-up
# and every wait has a time limit.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/tests/support/limit.sh"
SETUP="$ROOT/tests/setup/stand_in_setup.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-deps-cache.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache" STAND_IN_BUILDS="$work/builds"
CACHE="$XDG_CACHE_HOME/velmora"

fail() {
  echo "FAIL: deps cache: $*" >&2
  exit 1
}

set_up() { # set_up NAME KEY_TEXT PREFIX: one set-up; its output in $work/NAME.out
  limit 60 "deps cache: the set-up \"$1\"" bash "$SETUP" "$2" "$3" >"$work/$1.out" 2>&1
}

must_set_up() { # must_set_up NAME KEY_TEXT PREFIX: as set_up, failing the test if it fails
  set_up "$@" || fail "the set-up \"$1\" failed:"$'\n'"$(cat "$work/$1.out")"
}

entry_of() { # entry_of NAME: the entry the set-up NAME used
  sed -n 's/^entry: //p' "$work/$1.out"
}

builds() { wc -l <"$STAND_IN_BUILDS"; }

# whole FOLDER KEY_TEXT: FOLDER holds all of the stand-in build for KEY_TEXT
whole() {
  [ "$(cat "$1/bin/tool.dll" 2>/dev/null)" = "$2" ] &&
    [ "$(cat "$1/lib/libstandin.a" 2>/dev/null)" = "library for $2" ] && [ -L "$1/include" ]
}

expect() { # expect WHAT COMMAND...: fails the test with WHAT unless COMMAND succeeds
  local what=$1
  shift
  "$@" || fail "$what"
}

no_leftovers() {
  local left
  left=$(find "$CACHE" -mindepth 1 -maxdepth 1 -name '.*')
  [ -z "$left" ] || fail "$1: temporary folders are left in the cache: $left"
}

echo "deps cache: a first set-up builds; another, into another prefix, takes the entry as it is"
: >"$STAND_IN_BUILDS"
must_set_up first "key one" "$work/prefix1"
must_set_up again "key one" "$work/prefix2"
entry1=$(entry_of first)
expect "two set-ups of one key built $(builds) times" [ "$(builds)" = 1 ]
expect "the second set-up used another entry" [ "$(entry_of again)" = "$entry1" ]
for folder in "$entry1" "$work/prefix1" "$work/prefix2"; do
  expect "$folder does not hold the build of \"key one\"" whole "$folder" "key one"
done

echo "deps cache: a changed key builds anew, and a prefix of the old key gets the new entry"
: >"$STAND_IN_BUILDS"
must_set_up changed "key two" "$work/prefix2"
expect "the changed key was not built" [ "$(builds)" = 1 ]
expect "the changed key took the old entry" [ "$(entry_of changed)" != "$entry1" ]
expect "the prefix does not hold the new key's build" whole "$work/prefix2" "key two"
expect "the old key's entry was spoilt" whole "$entry1" "key one"

echo "deps cache: a failed build leaves no entry and no temporary folder; the next one builds"
: >"$STAND_IN_BUILDS"
if STAND_IN_FAIL=1 set_up failed "key three" "$work/prefix3"; then
  fail "a set-up whose build failed succeeded"
fi
expect "a failed build left an entry: $(ls "$CACHE")" [ "$(find "$CACHE" -name 'standin-*' -type d | wc -l)" = 2 ]
no_leftovers "a failed build"
must_set_up after-failed "key three" "$work/prefix3"
expect "the set-up after a failed one did not build" [ "$(builds)" = 2 ]
expect "the set-up after a failed one is not whole" whole "$work/prefix3" "key three"

# Each damage, done to the entry of "key one".
damage_half_built() { rm "$1/.complete" "$1/lib/libstandin.a"; }
damage_no_stamp() { rm "$1/.complete"; }
damage_file_missing() { rm "$1/lib/libstandin.a"; }
damage_link_missing() { rm "$1/include"; }
damage_file_changed() { echo "x" >"$1/bin/tool.dll"; }
for damage in half_built no_stamp file_missing link_missing file_changed; do
  echo "deps cache: an entry damaged ($damage) is built again, with one line saying so"
  : >"$STAND_IN_BUILDS"
  "damage_$damage" "$entry1"
  must_set_up "$damage" "key one" "$work/prefix-$damage"
  expect "$damage: the entry was used without a build" [ "$(builds)" = 1 ]
  said=$(grep -c "damaged" "$work/$damage.out" || true)
  expect "$damage: $said lines say the entry is damaged:"$'\n'"$(cat "$work/$damage.out")" \
    [ "$said" = 1 ]
  expect "$damage: the prefix is not whole" whole "$work/prefix-$damage" "key one"
  expect "$damage: the entry was built elsewhere" [ "$(entry_of "$damage")" = "$entry1" ]
  expect "$damage: the entry is not whole again" whole "$entry1" "key one"
  no_leftovers "$damage"
done

# WAIT|MEET|BUILDS|WINNERS: the set-ups' VELMORA_DEPS_CACHE_WAIT and STAND_IN_MEET, how many
# builds that makes and how many set-ups then say that another one placed the entry first.
at_once=(
  "3600||1|0"  # one builds, the others wait for it
  "0|3|3|2"    # none waits: all build at once, and the first to finish wins
)
for case in "${at_once[@]}"; do
  IFS='|' read -r wait meet expected_builds expected_losers <<<"$case"
  echo "deps cache: three set-ups at once (wait $wait s) all end whole, after $expected_builds build(s)"
  : >"$STAND_IN_BUILDS"
  key="key at once, wait $wait"
  pids=()
  for n in 1 2 3; do
    (
      export VELMORA_DEPS_CACHE_WAIT=$wait STAND_IN_MEET=$meet
      set_up "at-once-$wait-$n" "$key" "$work/prefix-at-once-$wait-$n"
    ) &
    pids+=($!)
  done
  for n in 1 2 3; do
    wait "${pids[n - 1]}" ||
      fail "set-up $n of 3 at once failed:"$'\n'"$(cat "$work/at-once-$wait-$n.out")"
  done
  entry=$(entry_of "at-once-$wait-1")
  for n in 1 2 3; do
    expect "set-up $n of 3 at once used another entry" [ "$(entry_of "at-once-$wait-$n")" = "$entry" ]
    expect "set-up $n of 3 at once is not whole" whole "$work/prefix-at-once-$wait-$n" "$key"
  done
  expect "the entry made at once is not whole" whole "$entry" "$key"
  expect "three set-ups at once built $(builds) times" [ "$(builds)" = "$expected_builds" ]
  losers=$(cat "$work"/at-once-"$wait"-*.out | grep -c "placed .* first" || true)
  expect "$losers set-ups at once found the entry placed first" [ "$losers" = "$expected_losers" ]
  no_leftovers "three set-ups at once"
done

# In a cache of its own: the entries of keys A to F, each the only set-up of its key.
export XDG_CACHE_HOME="$work/cache-prune"
CACHE="$XDG_CACHE_HOME/velmora"
removed_by() { # removed_by NAME: the entries the set-up NAME said it removed, one a line
  sed -n 's/^setup: removed from the cache of built dependencies, as not among the 3 used last: //p' \
    "$work/$1.out" | tr ' ' '\n'
}
expect_removed() { # expect_removed NAME ENTRY...: the set-up NAME removed these entries alone
  local name=$1 said entry
  shift
  said=$(grep -c "^setup: removed" "$work/$name.out" || true)
  if (($# == 0)); then
    expect "$name: it said it removed entries:"$'\n'"$(cat "$work/$name.out")" [ "$said" = 0 ]
    return
  fi
  expect "$name: $said lines say what it removed:"$'\n'"$(cat "$work/$name.out")" [ "$said" = 1 ]
  expect "$name: it removed $(removed_by "$name" | xargs), not ${*##*/}" \
    [ "$(removed_by "$name" | sort | xargs)" = "$(printf '%s\n' "${@##*/}" | sort | xargs)" ]
  for entry; do
    expect "$name: $entry is still there" [ ! -e "$entry" ]
    expect "$name: $entry.use is still there" [ ! -e "$entry.use" ]
    expect "$name: $entry.lock is still there" [ ! -e "$entry.lock" ]
  done
}

echo "deps cache: a new entry removes the one not among the three used last, with one line"
: >"$STAND_IN_BUILDS"
for k in A B C; do
  must_set_up "prune-$k" "key $k" "$work/prefix-prune-$k"
  expect_removed "prune-$k"
done
must_set_up prune-A-again "key A" "$work/prefix-prune-A-again" # used again: now B is the oldest use
expect "the entry of key A was built again" [ "$(builds)" = 3 ]
must_set_up prune-D "key D" "$work/prefix-prune-D"
expect_removed prune-D "$(entry_of prune-B)"
for k in A C D; do
  expect "the entry of key $k was removed" whole "$(entry_of "prune-$k")" "key $k"
done
no_leftovers "a removal"

echo "deps cache: an entry a running set-up holds in use is never removed"
entry_c=$(entry_of prune-C)
# A set-up of key C that, once it has taken its entry, waits until told to go on.
STAND_IN_HOLD="$work/release" set_up prune-C-held "key C" "$work/prefix-prune-C-held" &
holder=$!
wait_for_hold=0
while [ ! -e "$work/release.held" ] && ((wait_for_hold++ < 400)); do sleep 0.05; done
[ -e "$work/release.held" ] || fail "the set-up of key C did not take its entry within 20 s"
touch -d '40 days ago' "$entry_c.use" # the oldest use, but in use
must_set_up prune-E "key E" "$work/prefix-prune-E"
expect_removed prune-E
expect "the entry of key C, held in use, was spoilt" whole "$entry_c" "key C"
touch "$work/release"
wait "$holder" || fail "the set-up holding the entry of key C failed:"$'\n'"$(cat "$work/prune-C-held.out")"
must_set_up prune-F "key F" "$work/prefix-prune-F"
expect_removed prune-F "$(entry_of prune-A-again)" "$entry_c"
for k in D E F; do
  expect "the entry of key $k was removed" whole "$(entry_of "prune-$k")" "key $k"
done
no_leftovers "a removal of an entry no longer in use"
echo "deps cache: all passed"
