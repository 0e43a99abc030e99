#!/usr/bin/env bash
# Checks the key of the cached Windows dependencies (scripts/setup_windows.sh): a change to any
# file of the repository that their build reads gives another key, and so a new build. The files
# are found the way the build finds them, as every "$ROOT/..." path the set-up script names (a
# folder standing for every file in it), and must include those of the table below. Each is
# changed in turn in a copy of the scripts, cmake and deps folders, with apt's answer (the one
# step that would go to the network) given by a stand-in; a changed source package is checked
# the same way. The set-up only prints the key's text (VELMORA_WIN_KEY_ONLY) and builds nothing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/tests/support/limit.sh"

# Files the key must cover whatever the script says (the tool chain, the set-up's own scripts,
# Dear ImGui's build, the pinned npm package).
MUST_COVER=(
  scripts/setup_windows.sh
  scripts/deps_cache.sh
  cmake/mingw-w64.cmake
  cmake/win-deps/imgui/CMakeLists.txt
  deps/package.json
  deps/package-lock.json
)

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-win-key.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy="$work/repo"

fail() {
  echo "FAIL: Windows dependencies' key: $*" >&2
  exit 1
}

mkdir -p "$copy" "$work/bin"
(cd "$ROOT" && git ls-files -z scripts cmake deps | xargs -0 cp --parents -t "$copy")
# apt-get as the set-up calls it: an update, then the source packages' files, one line each, of
# a version that STAND_IN_SOURCE_VERSION may change.
cat >"$work/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
for arg; do
  [ "$arg" = --print-uris ] || continue
  for pkg in libsdl2 onetbb googletest benchmark imgui; do
    echo "'http://host/$pkg.dsc' ${pkg}_${STAND_IN_SOURCE_VERSION:-1}.dsc 1234 SHA256:00"
  done
done
EOF
chmod +x "$work/bin/apt-get"

key() { # the key's text for the copy as it is now
  (
    unset CPPFLAGS CFLAGS CXXFLAGS LDFLAGS RCFLAGS
    PATH="$work/bin:$PATH" VELMORA_WIN_KEY_ONLY=1 \
      limit 120 "Windows dependencies' key: the set-up's key" bash "$copy/scripts/setup.sh" windows
  ) >"$work/key.out" 2>"$work/key.err" ||
    fail "the set-up gave no key:"$'\n'"$(cat "$work/key.err")"
  cat "$work/key.out"
}

# The files the build reads, by the paths the set-up script names.
inputs() {
  local path
  echo scripts/setup_windows.sh
  grep -o '\$ROOT/[A-Za-z0-9_./+-]*' "$copy/scripts/setup_windows.sh" | sed 's|^\$ROOT/||' |
    sort -u | while IFS= read -r path; do
      if [ -d "$copy/$path" ]; then
        (cd "$copy" && find "$path" -type f)
      elif [ -f "$copy/$path" ]; then
        echo "$path"
      fi
    done
}

base=$(key)
[ "$(key)" = "$base" ] || fail "two set-ups of the same files gave two keys"
[ -n "$base" ] || fail "the key is empty"

mapfile -t files < <(inputs | LC_ALL=C sort -u)
for must in "${MUST_COVER[@]}"; do
  printf '%s\n' "${files[@]}" | grep -Fxq "$must" ||
    fail "$must is not among the files the set-up script names: ${files[*]}"
done

echo "Windows dependencies' key: each file the build reads, changed in turn, gives another key:" "${files[*]}"
for file in "${files[@]}"; do
  cp -p "$copy/$file" "$work/kept"
  echo "# changed" >>"$copy/$file"
  changed=$(key)
  cp -p "$work/kept" "$copy/$file"
  [ "$changed" != "$base" ] || fail "a change to $file left the key as it was"
done
[ "$(key)" = "$base" ] || fail "the files put back did not give the first key again"

echo "Windows dependencies' key: a new version of the source packages gives another key"
[ "$(STAND_IN_SOURCE_VERSION=2 key)" != "$base" ] ||
  fail "a new version of the source packages left the key as it was"
echo "Windows dependencies' key: all passed"
