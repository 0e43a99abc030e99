#!/usr/bin/env bash
# Builds the Windows program (build-win) and packs it with every DLL it needs into
# dist/velmora-windows-x64.zip: one folder "velmora-windows-x64" with velmora.exe, the DLLs, a
# short README.txt and the licence texts. Fails if any executable or DLL in it imports a DLL that
# is neither in the folder nor part of Windows or the MSVC runtime.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
bash "$ROOT/scripts/setup.sh"
source "$ROOT/scripts/env.sh"
BUILD="$ROOT/build-win"
PREFIX="${VELMORA_WIN_PREFIX:-$ROOT/.deps/win}"
NAME=velmora-windows-x64
OBJDUMP=x86_64-w64-mingw32-objdump

# Configured as scripts/test.sh does, so the two share one build.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -DVELMORA_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target velmora

STAGE=$(mktemp -d "${TMPDIR:-/tmp}/velmora-package.XXXXXX")
trap 'rm -rf "$STAGE"' EXIT
OUT="$STAGE/$NAME"
mkdir -p "$OUT"

# Where DLLs we ship come from: the program's folder, the private prefix, the compiler's runtime.
SEARCH=("$BUILD/bin" "$PREFIX/bin"
  "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
  /usr/x86_64-w64-mingw32/lib)

# Part of every Windows installation, or of the MSVC runtime the README asks for.
is_system_dll() {
  case "${1,,}" in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | \
      oleaut32.dll | imm32.dll | setupapi.dll | version.dll | winmm.dll | msvcrt.dll | \
      ntdll.dll | dbghelp.dll | dwmapi.dll | shcore.dll | tdh.dll | bcrypt.dll | ws2_32.dll | \
      rpcrt4.dll | psapi.dll | \
      api-ms-win-*.dll | vcruntime140.dll | vcruntime140_1.dll | msvcp140.dll)
      return 0 ;;
  esac
  return 1
}

imports() { "$OBJDUMP" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

# add FILE: copies FILE into the folder, then every DLL it imports that is not the system's.
add() {
  local file=$1 base dll dir found
  base=$(basename "$file")
  [ -e "$OUT/$base" ] && return 0
  cp "$file" "$OUT/$base"
  for dll in $(imports "$file"); do
    is_system_dll "$dll" && continue
    found=
    for dir in "${SEARCH[@]}"; do
      if [ -f "$dir/$dll" ]; then found="$dir/$dll"; break; fi
    done
    [ -n "$found" ] || { echo "package: $base needs $dll, found nowhere" >&2; exit 1; }
    add "$found"
  done
}

add "$BUILD/bin/velmora.exe"
# Debug information only from what our compilers made; Dawn's DLL stays as it was built.
for f in "$OUT"/*.exe "$OUT"/*.dll; do x86_64-w64-mingw32-strip --strip-debug "$f"; done
add "$PREFIX/bin/webgpu_wrapper.dll" # loaded at run time, so no import names it

cp "$ROOT/scripts/windows/README.txt" "$OUT/README.txt"
cp "$BUILD/bin/LICENSE-IPAexMincho.txt" "$OUT/"
cp "$PREFIX/bin/LICENSE-webgpu_wrapper.txt" "$OUT/"
cp /usr/share/doc/libsdl2-2.0-0/copyright "$OUT/LICENSE-SDL2.txt"
cp /usr/share/doc/libtbb12/copyright "$OUT/LICENSE-oneTBB.txt"
if [ -e "$OUT/libstdc++-6.dll" ] || [ -e "$OUT/libgcc_s_seh-1.dll" ]; then
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$OUT/LICENSE-gcc-runtime.txt"
fi
if [ -e "$OUT/libwinpthread-1.dll" ]; then
  cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$OUT/LICENSE-mingw-w64.txt"
fi
# Windows users open text files in Notepad: CRLF line ends.
for f in "$OUT"/*.txt; do sed -i 's/\r\?$/\r/' "$f"; done

# Every import of everything shipped is in the folder or the system's.
for f in "$OUT"/*.exe "$OUT"/*.dll; do
  for dll in $(imports "$f"); do
    is_system_dll "$dll" || [ -e "$OUT/$dll" ] ||
      { echo "package: $(basename "$f") imports $dll, which is not in the zip" >&2; exit 1; }
  done
done

mkdir -p "$ROOT/dist"
rm -f "$ROOT/dist/$NAME.zip"
(cd "$STAGE" && zip -qr -X "$ROOT/dist/$NAME.zip" "$NAME")
echo "package: dist/$NAME.zip ($(stat -c %s "$ROOT/dist/$NAME.zip") bytes)"
unzip -l "$ROOT/dist/$NAME.zip"
