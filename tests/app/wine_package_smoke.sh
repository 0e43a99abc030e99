#!/usr/bin/env bash
# The Windows package as a user gets it: dist/velmora-windows-x64.zip unzipped into a folder
# whose path has a space and a Japanese character, then the smoke runs of wine_smoke.sh from
# there, with the zip's own DLLs. The scripted-trace test build (never shipped) is put beside the
# zip's program for the smoke's second run.
#   wine_package_smoke.sh ZIP WIN_BIN LINUX_BUILD
# WIN_BIN: the Windows build's bin/ folder (velmora_scripted.exe); LINUX_BUILD: as wine_smoke.sh.
# Needs the Wine prefix of tests/support/wine_run.sh.
set -euo pipefail
ZIP=$1 WIN_BIN=$2 LINUX_BUILD=$3
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmora-package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
FOLDER="$WORK/ユーザー の フォルダ"
mkdir -p "$FOLDER"
unzip -q "$ZIP" -d "$FOLDER"
UNPACKED="$FOLDER/velmora-windows-x64"
for f in velmora.exe webgpu_wrapper.dll SDL2.dll README.txt LICENSE-IPAexMincho.txt; do
  [ -f "$UNPACKED/$f" ] || { echo "FAIL: the zip has no velmora-windows-x64/$f" >&2; exit 1; }
done
cp "$WIN_BIN/velmora_scripted.exe" "$UNPACKED/"
echo "package smoke: unzipped into \"$FOLDER\""
bash "$HERE/wine_smoke.sh" "$UNPACKED" "$LINUX_BUILD"
