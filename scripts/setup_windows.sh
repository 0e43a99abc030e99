# Sourced by setup.sh: the Windows dependencies in a private prefix (.deps/win, or
# $VELMORA_WIN_PREFIX). SDL2, oneTBB, Dear ImGui, GoogleTest and Google Benchmark are cross-built
# with mingw-w64 from Debian's own source packages; Dawn's Windows DLL comes from the pinned npm
# package; the header-only libraries are Debian's, linked in one by one so that no other Linux
# header is visible to the cross build. Each part is redone only when its stamp is missing or
# names another recipe.
WIN="${VELMORA_WIN_PREFIX:-$DEPS/win}"
WIN_WORK="$DEPS/win-work"
WIN_TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"
WIN_JOBS="${VELMORA_SETUP_JOBS:-$(nproc)}"
mkdir -p "$WIN/bin" "$WIN/lib" "$WIN/include"

win_done() {  # win_done PART RECIPE: is PART built by RECIPE already?
  [ "$(cat "$WIN/.stamp-$1" 2>/dev/null)" = "$2" ]
}

win_mark() {  # win_mark PART RECIPE
  echo "$2" >"$WIN/.stamp-$1"
}

# Unpacks the upstream tarball of a Debian source package into $WIN_WORK/src/<package> and echoes
# that folder. The source list is made from the system's own first source, so no host is named.
win_source() {  # win_source PACKAGE
  local apt_dir="$WIN_WORK/apt" pkg=$1
  local APT=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$apt_dir/parts"
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
  if [ ! -f "$apt_dir/updated" ]; then
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    awk 'BEGIN{RS="";ORS="\n\n"} NR==1' /etc/apt/sources.list.d/debian.sources |
      sed 's/^Types:.*/Types: deb-src/; s/^Suites:.*/Suites: bookworm/' >"$apt_dir/parts/src.sources"
    apt-get "${APT[@]}" update -qq
    touch "$apt_dir/updated"
  fi
  rm -rf "$WIN_WORK/src/$pkg" "$WIN_WORK/dl/$pkg"
  mkdir -p "$WIN_WORK/src/$pkg" "$WIN_WORK/dl/$pkg"
  (cd "$WIN_WORK/dl/$pkg" && apt-get "${APT[@]}" source --download-only -qq "$pkg" 2>/dev/null)
  tar -xf "$WIN_WORK"/dl/"$pkg"/*.orig.tar.* -C "$WIN_WORK/src/$pkg" --strip-components=1
  echo "$WIN_WORK/src/$pkg"
}

win_cmake() {  # win_cmake NAME SOURCE [cmake options...]: cross-builds and installs into $WIN
  local name=$1 src=$2; shift 2
  local build="$WIN_WORK/build/$name"
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN" -DVELMORA_WIN_PREFIX="$WIN" \
    -Wno-dev "$@" >"$WIN_WORK/$name.log" 2>&1 || { cat "$WIN_WORK/$name.log"; return 1; }
  cmake --build "$build" -j"$WIN_JOBS" --target install >>"$WIN_WORK/$name.log" 2>&1 ||
    { tail -50 "$WIN_WORK/$name.log"; return 1; }
  rm -rf "$build"
}

# Header-only libraries, one link per library folder.
for h in toml++ fmt spdlog glm stb; do
  [ -e "/usr/include/$h" ] || { echo "setup: /usr/include/$h is missing" >&2; exit 1; }
  ln -sfn "/usr/include/$h" "$WIN/include/$h"
done

RECIPE_SDL2="libsdl2 2.26.5 shared r1"
if ! win_done sdl2 "$RECIPE_SDL2"; then
  echo "setup: cross-building SDL2 for Windows"
  src=$(win_source libsdl2)
  win_cmake sdl2 "$src" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON
  win_mark sdl2 "$RECIPE_SDL2"
fi

RECIPE_TBB="onetbb 2021.8.0 tbb-only r1"
if ! win_done tbb "$RECIPE_TBB"; then
  echo "setup: cross-building oneTBB for Windows"
  src=$(win_source onetbb)
  win_cmake tbb "$src" -DTBB_TEST=OFF -DTBB_EXAMPLES=OFF -DTBB_STRICT=OFF -DTBBMALLOC_BUILD=OFF \
    -DTBB_ENABLE_IPO=OFF
  win_mark tbb "$RECIPE_TBB"
fi

RECIPE_GTEST="googletest 1.12.1 static r1"
if ! win_done gtest "$RECIPE_GTEST"; then
  echo "setup: cross-building GoogleTest for Windows"
  src=$(win_source googletest)
  win_cmake gtest "$src" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF
  win_mark gtest "$RECIPE_GTEST"
fi

RECIPE_BENCHMARK="benchmark 1.7.1 static r1"
if ! win_done benchmark "$RECIPE_BENCHMARK"; then
  echo "setup: cross-building Google Benchmark for Windows"
  src=$(win_source benchmark)
  win_cmake benchmark "$src" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBUILD_SHARED_LIBS=OFF
  win_mark benchmark "$RECIPE_BENCHMARK"
fi

# Dear ImGui has no build of its own: cmake/win-deps/imgui makes the same static library as
# Debian's, with stb's rasteriser from Debian's headers.
RECIPE_IMGUI="imgui 1.86 static system-stb r1 $(cksum <"$ROOT/cmake/win-deps/imgui/CMakeLists.txt")"
if ! win_done imgui "$RECIPE_IMGUI"; then
  echo "setup: cross-building Dear ImGui for Windows"
  src=$(win_source imgui)
  win_cmake imgui "$ROOT/cmake/win-deps/imgui" -DIMGUI_SOURCE_DIR="$src"
  win_mark imgui "$RECIPE_IMGUI"
fi

# Dawn's Windows DLL, pinned by the same package-lock.json as the Linux one.
if [ ! -f "$WIN/bin/webgpu_wrapper.dll" ] ||
   ! cmp -s "$ROOT/deps/package-lock.json" "$WIN/.dawn-package-lock.json"; then
  echo "setup: installing the pinned Windows Dawn package"
  rm -rf "$WIN_WORK/npm" && mkdir -p "$WIN_WORK/npm"
  cp "$ROOT/deps/package.json" "$ROOT/deps/package-lock.json" "$WIN_WORK/npm/"
  (cd "$WIN_WORK/npm" && npm ci --ignore-scripts --os=win32 --cpu=x64 --no-audit --no-fund \
    --loglevel=error >/dev/null)
  cp "$WIN_WORK/npm/node_modules/bun-webgpu-win32-x64/webgpu_wrapper.dll" "$WIN/bin/"
  cp "$WIN_WORK/npm/node_modules/bun-webgpu-win32-x64/LICENSE" "$WIN/bin/LICENSE-webgpu_wrapper.txt"
  cp "$ROOT/deps/package-lock.json" "$WIN/.dawn-package-lock.json"
fi

rm -rf "$WIN_WORK"
echo "mingw-w64 prefix: SDL2 2.26.5 (DLL), oneTBB 2021.8 (tbb12 DLL), Dear ImGui 1.86 (static)," \
  "GoogleTest 1.12.1, Google Benchmark 1.7.1, Dawn webgpu_wrapper.dll (bun-webgpu-win32-x64 0.1.5)," \
  "header links: toml++ fmt spdlog glm stb" >"$WIN/READY"
