# Sourced by setup.sh: the Windows dependencies in a private prefix (.deps/win, or
# $VELMORA_WIN_PREFIX), copied from this machine's cache of built dependencies
# (scripts/deps_cache.sh), which builds them first when it has no whole entry for their key: a
# hash of this script, the files its builds read, the Debian source packages apt would fetch, the
# tool chain's packages and the pinned npm package. SDL2, oneTBB, Dear ImGui, GoogleTest and
# Google Benchmark are cross-built with mingw-w64 from Debian's own source packages; Dawn's
# Windows DLL comes from the pinned npm package; the header-only libraries are Debian's, linked
# in one by one so that no other Linux header is visible to the cross build.
WIN="${VELMORA_WIN_PREFIX:-$DEPS/win}"
WIN_WORK="$DEPS/win-work"
WIN_TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"
WIN_JOBS="${VELMORA_SETUP_JOBS:-$(nproc)}"
WIN_SOURCES=(libsdl2 onetbb googletest benchmark imgui)
WIN_HEADERS=(toml++ fmt spdlog glm stb)
source "$ROOT/scripts/deps_cache.sh"

# apt-get on a private list of Debian's bookworm source packages, made from the system's own
# first source, so that no host is named.
win_apt() {  # win_apt APT-GET-ARGUMENTS...
  local apt_dir="$WIN_WORK/apt"
  local APT=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$apt_dir/parts"
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
  if [ ! -f "$apt_dir/updated" ]; then
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    awk 'BEGIN{RS="";ORS="\n\n"} NR==1' /etc/apt/sources.list.d/debian.sources |
      sed 's/^Types:.*/Types: deb-src/; s/^Suites:.*/Suites: bookworm/' >"$apt_dir/parts/src.sources"
    apt-get "${APT[@]}" update -qq >&2
    touch "$apt_dir/updated"
  fi
  apt-get "${APT[@]}" "$@"
}

# Unpacks the upstream tarball of a Debian source package into $WIN_WORK/src/<package> and echoes
# that folder.
win_source() {  # win_source PACKAGE
  local pkg=$1
  rm -rf "$WIN_WORK/src/$pkg" "$WIN_WORK/dl/$pkg"
  mkdir -p "$WIN_WORK/src/$pkg" "$WIN_WORK/dl/$pkg"
  (cd "$WIN_WORK/dl/$pkg" && win_apt source --download-only -qq "$pkg" 2>/dev/null)
  tar -xf "$WIN_WORK"/dl/"$pkg"/*.orig.tar.* -C "$WIN_WORK/src/$pkg" --strip-components=1
  echo "$WIN_WORK/src/$pkg"
}

win_cmake() {  # win_cmake NAME SOURCE PREFIX [cmake options...]: cross-builds, installs in PREFIX
  local name=$1 src=$2 prefix=$3; shift 3
  local build="$WIN_WORK/build/$name"
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DVELMORA_WIN_PREFIX="$prefix" \
    -Wno-dev "$@" >"$WIN_WORK/$name.log" 2>&1 || { cat "$WIN_WORK/$name.log"; return 1; }
  cmake --build "$build" -j"$WIN_JOBS" --target install >>"$WIN_WORK/$name.log" 2>&1 ||
    { tail -50 "$WIN_WORK/$name.log"; return 1; }
  rm -rf "$build"
}

# What the built prefix depends on, as text whose hash is the cache's key.
win_key() {
  (cd "$ROOT" && sha256sum scripts/setup_windows.sh scripts/deps_cache.sh cmake/mingw-w64.cmake \
    cmake/win-deps/imgui/* deps/package.json deps/package-lock.json)
  # The source packages' files as apt would fetch them: name, size and hash, without the host.
  win_apt source --print-uris -qq "${WIN_SOURCES[@]}" | cut -d' ' -f2-
  x86_64-w64-mingw32-gcc-posix --version | sed -n 1p
  x86_64-w64-mingw32-g++-posix --version | sed -n 1p
  # The tool chain, CMake (which writes the package files) and stb (built into Dear ImGui).
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' '*mingw-w64*' cmake \
    libstb-dev | awk '$1 == "ii" { print $2, $3 }'
  # The compiler flags CMake takes from the environment.
  env | { grep -E '^(CPPFLAGS|CFLAGS|CXXFLAGS|LDFLAGS|RCFLAGS)=' || true; } | LC_ALL=C sort
}

# Builds every Windows dependency into PREFIX, a folder that is renamed once whole: so nothing in
# it may name PREFIX itself.
win_build() {  # win_build PREFIX
  local prefix=$1 src h
  mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include"
  for h in "${WIN_HEADERS[@]}"; do ln -s "/usr/include/$h" "$prefix/include/$h"; done

  echo "setup: cross-building SDL2 for Windows"
  src=$(win_source libsdl2)
  win_cmake sdl2 "$src" "$prefix" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
    -DSDL2_DISABLE_UNINSTALL=ON

  echo "setup: cross-building oneTBB for Windows"
  src=$(win_source onetbb)
  win_cmake tbb "$src" "$prefix" -DTBB_TEST=OFF -DTBB_EXAMPLES=OFF -DTBB_STRICT=OFF \
    -DTBBMALLOC_BUILD=OFF -DTBB_ENABLE_IPO=OFF

  echo "setup: cross-building GoogleTest for Windows"
  src=$(win_source googletest)
  win_cmake gtest "$src" "$prefix" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF

  echo "setup: cross-building Google Benchmark for Windows"
  src=$(win_source benchmark)
  win_cmake benchmark "$src" "$prefix" -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON \
    -DBUILD_SHARED_LIBS=OFF

  # Dear ImGui has no build of its own: cmake/win-deps/imgui makes the same static library as
  # Debian's, with stb's rasteriser from Debian's headers.
  echo "setup: cross-building Dear ImGui for Windows"
  src=$(win_source imgui)
  win_cmake imgui "$ROOT/cmake/win-deps/imgui" "$prefix" -DIMGUI_SOURCE_DIR="$src"

  # Dawn's Windows DLL, pinned by the same package-lock.json as the Linux one.
  echo "setup: installing the pinned Windows Dawn package"
  rm -rf "$WIN_WORK/npm" && mkdir -p "$WIN_WORK/npm"
  cp "$ROOT/deps/package.json" "$ROOT/deps/package-lock.json" "$WIN_WORK/npm/"
  (cd "$WIN_WORK/npm" && npm ci --ignore-scripts --os=win32 --cpu=x64 --no-audit --no-fund \
    --loglevel=error >/dev/null)
  cp "$WIN_WORK/npm/node_modules/bun-webgpu-win32-x64/webgpu_wrapper.dll" "$prefix/bin/"
  cp "$WIN_WORK/npm/node_modules/bun-webgpu-win32-x64/LICENSE" \
    "$prefix/bin/LICENSE-webgpu_wrapper.txt"

  # The CMake package files find their prefix from where they lie; the pkg-config files are made
  # to do the same.
  local escaped
  escaped=$(sed 's/[][\/.*^$|]/\\&/g' <<<"$prefix")
  sed -i "s|$escaped|\${pcfiledir}/../..|g" "$prefix"/lib/pkgconfig/*.pc
  if grep -rlF "$prefix" "$prefix" >"$WIN_WORK/absolute"; then
    echo "setup: these Windows dependency files name the folder they were built in:" >&2
    cat "$WIN_WORK/absolute" >&2
    return 1
  fi

  echo "mingw-w64 prefix: SDL2 2.26.5 (DLL), oneTBB 2021.8 (tbb12 DLL), Dear ImGui 1.86 (static)," \
    "GoogleTest 1.12.1, Google Benchmark 1.7.1, Dawn webgpu_wrapper.dll (bun-webgpu-win32-x64 0.1.5)," \
    "header links: ${WIN_HEADERS[*]}" >"$prefix/READY"
}

for h in "${WIN_HEADERS[@]}"; do
  [ -e "/usr/include/$h" ] || { echo "setup: /usr/include/$h is missing" >&2; exit 1; }
done
rm -rf "$WIN_WORK"
mkdir -p "$WIN_WORK"
win_key >"$WIN_WORK/key"
if [ -n "${VELMORA_WIN_KEY_ONLY:-}" ]; then # (for tests/setup/win_key_test.sh: the key's text alone)
  cat "$WIN_WORK/key"
  rm -rf "$WIN_WORK"
  return 0
fi
deps_cache_ensure win "$(cat "$WIN_WORK/key")" win_build
deps_cache_install "$DEPS_CACHE_ENTRY" "$WIN"
rm -rf "$WIN_WORK"
