#!/usr/bin/env bash
# Checks that the first command (scripts/run.sh) builds no Windows dependency: in a copy of the
# scripts, with the Windows part's build replaced by the stand-in build of the cache of built
# dependencies (stand_in_setup.sh) and stand-ins for the steps that would install, fetch, compile
# or open a window (apt-get, npm, cmake and scripts/launch.sh), it leaves that build alone, asks
# the build for the program's target only and launches the program with its options. In the same
# copy `setup.sh windows` does make the stand-in build, so the stand-in is where the set-up would
# reach it. Every run has a time limit.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/tests/support/limit.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-first-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy="$work/repo"
export XDG_CACHE_HOME="$work/cache" STAND_IN_BUILDS="$work/builds" STAND_IN_CALLS="$work/calls"
: >"$STAND_IN_BUILDS"

fail() {
  echo "FAIL: first run: $*" >&2
  exit 1
}

mkdir -p "$copy/tests/setup" "$work/bin"
(cd "$ROOT" && git ls-files -z scripts cmake deps | xargs -0 cp --parents -t "$copy")
cp "$ROOT/tests/setup/stand_in_setup.sh" "$copy/tests/setup/"
cat >"$copy/scripts/setup_windows.sh" <<'EOF'
# (the test's stand-in for the Windows dependencies, sourced by setup.sh as the real part is)
bash "$ROOT/tests/setup/stand_in_setup.sh" "stand-in Windows dependencies" "$DEPS/win" >/dev/null
EOF
# Dawn and lavapipe as a finished set-up leaves them, so that the linux part fetches nothing.
mkdir -p "$copy/deps/node_modules/bun-webgpu-linux-x64" "$copy/.deps/mesa"
touch "$copy/deps/node_modules/bun-webgpu-linux-x64/libwebgpu_wrapper.so" "$copy/.deps/mesa/lvp_icd.json"
cp "$copy/deps/package-lock.json" "$copy/deps/node_modules/.package-lock.json.pinned"
for tool in apt-get npm cmake; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"$STAND_IN_CALLS"\n' "$tool" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
printf '#!/usr/bin/env bash\necho "$*" >"%s"\n' "$work/launched" >"$copy/scripts/launch.sh"
chmod +x "$copy/scripts/launch.sh"
: >"$STAND_IN_CALLS"

echo "first run: scripts/run.sh --xvfb builds no Windows dependency and only the program's target"
PATH="$work/bin:$PATH" limit 120 "first run: scripts/run.sh with stand-ins" \
  bash "$copy/scripts/run.sh" --xvfb >"$work/run.out" 2>&1 ||
  fail "scripts/run.sh failed:"$'\n'"$(cat "$work/run.out")"
[ ! -s "$STAND_IN_BUILDS" ] && [ ! -e "$copy/.deps/win" ] ||
  fail "scripts/run.sh built the Windows dependencies (the stand-in build ran $(wc -l <"$STAND_IN_BUILDS")" \
    "time(s)):"$'\n'"$(cat "$work/run.out")"
builds=$(grep -c '^cmake --build ' "$STAND_IN_CALLS" || true)
read -ra words <<<"$(grep -m1 '^cmake --build ' "$STAND_IN_CALLS" || true)"
[ "$builds" = 1 ] && [ "${words[2]:-}" = "$copy/build" ] ||
  fail "scripts/run.sh did not build $copy/build once:"$'\n'"$(cat "$STAND_IN_CALLS")"
targets=$(for ((i = 3; i < ${#words[@]}; i++)); do
  [ "${words[i]}" != --target ] || echo "${words[i + 1]:-}"
done)
[ "$targets" = velmora ] || fail "scripts/run.sh built the targets \"$(xargs <<<"$targets")\", not velmora alone"
[ "$(cat "$work/launched" 2>/dev/null)" = "--xvfb $copy/build/src/velmora" ] ||
  fail "scripts/run.sh launched \"$(cat "$work/launched" 2>/dev/null)\", not the program with --xvfb"

echo "first run: setup.sh windows in the same copy builds the Windows dependencies once"
PATH="$work/bin:$PATH" limit 120 "first run: setup.sh windows with stand-ins" \
  bash "$copy/scripts/setup.sh" windows >"$work/windows.out" 2>&1 ||
  fail "setup.sh windows failed:"$'\n'"$(cat "$work/windows.out")"
[ "$(wc -l <"$STAND_IN_BUILDS")" = 1 ] && [ -f "$copy/.deps/win/bin/tool.dll" ] ||
  fail "setup.sh windows did not build the stand-in Windows dependencies once:"$'\n'"$(cat "$work/windows.out")"
echo "first run: all passed"
