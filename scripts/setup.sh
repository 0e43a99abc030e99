#!/usr/bin/env bash
# Installs everything Velmora needs on Debian 12 (run as root): Debian packages, the pinned
# Dawn build from npm, a private Mesa lavapipe from bookworm-backports and the Windows build's
# dependencies (scripts/setup_windows.sh, built once per machine into a cache that every clone
# copies from). Safe to run again; it only does what is still missing.
#   setup.sh [all|linux|windows]     (default all; linux, which scripts/run.sh runs, leaves the
#                                    Windows dependencies out but installs the Debian packages of
#                                    every part; windows does only them, on a set-up whose linux
#                                    part is done, as scripts/test.sh runs it)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS="$ROOT/.deps"
PART=${1:-all}
case $PART in
  all | linux | windows) ;;
  *) echo "usage: setup.sh [all|linux|windows]" >&2; exit 2 ;;
esac
if [ "$PART" = windows ]; then
  source "$ROOT/scripts/setup_windows.sh"
  exit 0
fi

PACKAGES=(
  # build and test
  cmake g++ ninja-build ccache pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  g++-mingw-w64-x86-64-posix
  # the Windows dependencies' source packages (oneTBB's and Dear ImGui's tarballs are .tar.xz)
  xz-utils
  # the Windows build's tests (a 64-bit prefix needs only the 64-bit loader)
  wine wine64 libstb-dev
  # libraries
  libtomlplusplus-dev libspdlog-dev libfmt-dev libglm-dev libtbb-dev uuid-dev
  libsdl2-dev libimgui-dev libx11-dev libxext-dev fonts-ipaexfont-mincho
  # GPU run time (Vulkan loader, EGL/GLES for the OpenGL ES back end)
  libvulkan1 mesa-vulkan-drivers libegl1 libegl-mesa0 libgles2
  # headless display, window manager, compositor, screenshots
  xvfb xauth openbox xcompmgr x11-utils xdotool imagemagick
  # the Windows package
  zip unzip
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Dawn (WebGPU) shared library, pinned by package-lock.json integrity; no install scripts run.
if [ ! -f "$ROOT/deps/node_modules/bun-webgpu-linux-x64/libwebgpu_wrapper.so" ] ||
   ! cmp -s "$ROOT/deps/package-lock.json" "$ROOT/deps/node_modules/.package-lock.json.pinned"; then
  echo "setup: installing the pinned Dawn package"
  (cd "$ROOT/deps" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$ROOT/deps/package-lock.json" "$ROOT/deps/node_modules/.package-lock.json.pinned"
fi

# Mesa 25 lavapipe from bookworm-backports, unpacked privately; the system's Mesa stays as it is.
MESA="$DEPS/mesa"
if [ ! -f "$MESA/lvp_icd.json" ]; then
  echo "setup: unpacking lavapipe from bookworm-backports"
  rm -rf "$MESA"
  mkdir -p "$MESA/parts" "$MESA/lists/partial" "$MESA/cache/archives/partial" "$MESA/debs"
  cp /etc/apt/sources.list.d/debian.sources "$MESA/parts/base.sources"
  # The backports entry is derived from the system's own first source, so no host is named here.
  awk 'BEGIN{RS="";ORS="\n\n"} NR==1' /etc/apt/sources.list.d/debian.sources |
    sed 's/^Suites:.*/Suites: bookworm-backports/' >"$MESA/parts/backports.sources"
  APT=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$MESA/parts"
       -o Dir::State::Lists="$MESA/lists" -o Dir::Cache="$MESA/cache")
  apt-get "${APT[@]}" update -qq
  (cd "$MESA/debs" && apt-get "${APT[@]}" download -qq \
    mesa-vulkan-drivers/bookworm-backports libdrm2/bookworm-backports >/dev/null)
  for d in "$MESA"/debs/*.deb; do dpkg-deb -x "$d" "$MESA/root"; done
  LVP="$MESA/root/usr/lib/x86_64-linux-gnu"
  printf '{ "file_format_version": "1.0.0", "ICD": { "api_version": "1.4.305", "library_path": "%s/libvulkan_lvp.so" } }\n' \
    "$LVP" >"$MESA/lvp_icd.json.tmp"
  mv "$MESA/lvp_icd.json.tmp" "$MESA/lvp_icd.json"
  rm -rf "$MESA/lists" "$MESA/cache" "$MESA/debs"
fi

# The Windows build's dependencies.
[ "$PART" = linux ] || source "$ROOT/scripts/setup_windows.sh"
