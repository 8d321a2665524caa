#!/usr/bin/env bash
# Builds the game for the browser (WebAssembly) into build/web.
#
# Uses Debian's emscripten. Its ports download their sources, which this machine cannot, so the
# libraries are built from Debian's own source packages (apt-get source through a deb-src list of
# ours, /etc/apt untouched) once, into a cache folder outside the clone keyed by their versions:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/brindlewick-web/<key>/prefix
# Then the game: build/web holds the wasm, its loader, our page, the content and the fonts
# (copied from the installed Debian font packages).
#
#   scripts/build-web.sh            libraries (when missing) and the game
#   scripts/build-web.sh --libs     libraries only
#   scripts/build-web.sh --check    exit 0 when emscripten is usable, 3 when it cannot be had
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${BRINDLEWICK_JOBS:-6}"
mode="${1:-all}"

# Faults of this emscripten with Node 20, each with its way round: its linker needs acorn from
# Debian's Node modules; its CMake toolchain runs output under a Node that wants fetch off.
export NODE_PATH=/usr/share/nodejs
emulator="/usr/bin/node;--no-experimental-fetch"

# The same list as BRINDLEWICK_WEB=ON scripts/setup-deps.sh, less the browser.
packages=(emscripten dpkg-dev tcl fonts-noto-core fonts-noto-cjk python3-fonttools)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 || {
      echo "build-web: cannot install ${missing[*]}" >&2; exit 3; }
  else
    echo "build-web: missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
    exit 3
  fi
fi
command -v emcc >/dev/null || { echo "build-web: emcc not found" >&2; exit 3; }
[ "$mode" = "--check" ] && exit 0

toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/brindlewick-web"
mkdir -p "$cache_root/src"

# Our own deb-src lists, with lists of their own: the system's apt set-up stays as it is. The
# archive serves no source for bookworm's libunibreak (1.1), so it alone comes from trixie's
# (6.1: the same line-breaking interface), through a second list kept apart so that no other
# library moves on with it.
apt_set() {  # NAME SUITES...: a deb-src list and its lists folder
  local name="$1"; shift
  mkdir -p "$cache_root/apt/$name/lists/partial"
  : > "$cache_root/apt/$name/sources.list"
  for suite in "$@"; do
    local base=debian; [ "${suite%-security}" != "$suite" ] && base=debian-security
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/$base $suite main" \
      >> "$cache_root/apt/$name/sources.list"
  done
}
apt_set stable bookworm bookworm-security
apt_set next trixie
list_of() { if [ "$1" = libunibreak ]; then echo next; else echo stable; fi; }
apt_opts() {  # the options for one list
  local name="$1"
  echo "-o Dir::Etc::SourceList=$cache_root/apt/$name/sources.list -o Dir::Etc::SourceParts=/dev/null" \
       "-o Dir::State::Lists=$cache_root/apt/$name/lists -o Debug::NoDropPrivs=1 -o APT::Sandbox::User=root"
}

sources=(libsdl2 freetype harfbuzz fribidi libpng1.6 zlib libjpeg-turbo bullet nlohmann-json3 glm pugixml sqlite3 libunibreak)

# The versions the lists offer make the cache's key; the lists are fetched when there are none
# (and again when a source is added to the list above).
versions() {
  for s in "${sources[@]}"; do
    # shellcheck disable=SC2046
    apt-cache $(apt_opts "$(list_of "$s")") showsrc "$s" 2>/dev/null | awk -v s="$s" '$1=="Package:"{p=$2} $1=="Version:"&&p==s{print s"="$2; exit}'
  done
}
listed=1
for s in "${sources[@]}"; do grep -q "^$s=" "$cache_root/apt/versions" 2>/dev/null || listed=0; done
if [ "$listed" -eq 0 ] || [ -n "${BRINDLEWICK_WEB_REFRESH:-}" ]; then
  # shellcheck disable=SC2046
  for l in stable next; do apt-get -qq $(apt_opts "$l") update >&2; done
  versions > "$cache_root/apt/versions"
fi
key="$( (cat "$cache_root/apt/versions"; emcc --version | head -1; echo recipe=3) | sha1sum | cut -c1-16)"
work="$cache_root/$key"
prefix="$work/prefix"
mkdir -p "$work/build" "$prefix"

# One source package, unpacked once; prints its folder.
fetch() {
  local pkg="$1" ver
  ver="$(grep "^$pkg=" "$cache_root/apt/versions" | cut -d= -f2)"
  local dir="$work/src/$pkg"
  if [ ! -d "$dir" ]; then
    mkdir -p "$work/src/dl-$pkg"
    (cd "$work/src/dl-$pkg" && apt-get -qq $(apt_opts "$(list_of "$pkg")") source --download-only "$pkg=$ver" >&2 &&
       dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
    mv "$work/src/dl-$pkg/unpacked" "$dir"
    rm -rf "$work/src/dl-$pkg"
  fi
  echo "$dir"
}

# A CMake project cross-built into the prefix.
cmake_lib() {
  local name="$1" src="$2"; shift 2
  local b="$work/build/$name"
  cmake -S "$src" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="-O2" -DCMAKE_CXX_FLAGS="-O2" "$@" \
    > "$b.log" 2>&1
  cmake --build "$b" -j "$jobs" --target install >> "$b.log" 2>&1
}

# Each library once; a stamp says it is there. Runs in the background, one log each.
lib() {
  local name="$1"; shift
  [ -f "$work/stamp-$name" ] && return 0
  mkdir -p "$work/build"
  # In a subshell of its own in the background, so that set -e stops it at its first fault.
  ( "build_$name" ) > "$work/build/$name.out" 2>&1 &
  if wait $!; then
    touch "$work/stamp-$name"
  else
    echo "build-web: $name failed; see $work/build/$name.log and $name.out" >&2
    return 1
  fi
}

# zlib's CMake always makes a shared library too, which emscripten's platform refuses.
build_zlib() {
  local s b objs=()
  s="$(fetch zlib)"; b="$work/build/zlib"; mkdir -p "$b" "$prefix/include" "$prefix/lib"
  # (an earlier CMake run of zlib's moves its zconf.h aside)
  if [ -f "$s/zconf.h" ]; then cp "$s/zconf.h" "$b/"; else cp "$s/zconf.h.included" "$b/zconf.h"; fi
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -I"$b" -c "$s/$f.c" -o "$b/$f.o"
    objs+=("$b/$f.o")
  done
  emar rcs "$prefix/lib/libz.a" "${objs[@]}"
  cp "$s/zlib.h" "$b/zconf.h" "$prefix/include/"
}
build_png() {
  cmake_lib png "$(fetch libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF \
    -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DM_LIBRARY=""
}
build_jpeg() {
  cmake_lib jpeg "$(fetch libjpeg-turbo)" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF \
    -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include"
}
build_sdl() { cmake_lib sdl "$(fetch libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF; }
build_freetype() {
  cmake_lib freetype "$(fetch freetype)" -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
build_harfbuzz() {
  cmake_lib harfbuzz "$(fetch harfbuzz)" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
    -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"
}
build_bullet() {
  cmake_lib bullet "$(fetch bullet)" -DBUILD_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
}
build_pugixml() { cmake_lib pugixml "$(fetch pugixml)" -DPUGIXML_BUILD_TESTS=OFF; }
build_json() { local s; s="$(fetch nlohmann-json3)"; mkdir -p "$prefix/include"; cp -r "$s/include/nlohmann" "$prefix/include/"; }
build_glm() { local s; s="$(fetch glm)"; mkdir -p "$prefix/include"; cp -r "$s/glm" "$prefix/include/"; }
# FriBidi builds with meson; its few sources (the tables come generated) compile as they are.
build_fribidi() {
  local s b v
  s="$(fetch fribidi)"; b="$work/build/fribidi"; mkdir -p "$b" "$prefix/include/fribidi" "$prefix/lib"
  v="$(sed -n "s/^ *version *: *'\([0-9.]*\)'.*/\1/p" "$s/meson.build" | head -1)"
  sed -e "s/@PACKAGE@/fribidi/; s/@PACKAGE_NAME@/GNU FriBidi/; s/@PACKAGE_BUGREPORT@//" \
      -e "s/@FRIBIDI_VERSION@/$v/; s/@FRIBIDI_MAJOR_VERSION@/${v%%.*}/" \
      -e "s/@FRIBIDI_MINOR_VERSION@/$(echo "$v" | cut -d. -f2)/; s/@FRIBIDI_MICRO_VERSION@/$(echo "$v" | cut -d. -f3)/" \
      -e "s/@FRIBIDI_INTERFACE_VERSION@/4/g; s/@SIZEOF_INT@/4/; s/@FRIBIDI_MSVC_BUILD_PLACEHOLDER@//" \
      "$s/lib/fribidi-config.h.in" > "$b/fribidi-config.h"
  printf '#define HAVE_STRINGIZE 1\n#define HAVE_STRING_H 1\n#define HAVE_STDLIB_H 1\n#define HAVE_MEMORY_H 1\n#define HAVE_STRINGS_H 1\n#define HAVE_STDINT_H 1\n' > "$b/config.h"
  local objs=()
  for c in "$s"/lib/*.c; do
    emcc -O2 -DHAVE_CONFIG_H -DFRIBIDI_LIB_STATIC -I"$b" -I"$s/lib" -c "$c" -o "$b/$(basename "$c" .c).o"
    objs+=("$b/$(basename "$c" .c).o")
  done
  emar rcs "$prefix/lib/libfribidi.a" "${objs[@]}"
  cp "$s"/lib/fribidi*.h "$b/fribidi-config.h" "$prefix/include/fribidi/"
}
# libunibreak's line-breaking rules: a few C files with their tables (the *data.c files are
# included by the others), no configuration.
build_unibreak() {
  local s b objs=()
  s="$(fetch libunibreak)"; b="$work/build/unibreak"; mkdir -p "$b" "$prefix/include" "$prefix/lib"
  for c in unibreakbase unibreakdef linebreak linebreakdata linebreakdef eastasianwidthdef emojidef graphemebreak wordbreak; do
    emcc -O2 -I"$s/src" -c "$s/src/$c.c" -o "$b/$c.o"
    objs+=("$b/$c.o")
  done
  emar rcs "$prefix/lib/libunibreak.a" "${objs[@]}"
  for h in unibreakbase unibreakdef linebreak linebreakdef eastasianwidthdef graphemebreak wordbreak; do
    cp "$s/src/$h.h" "$prefix/include/"
  done
}
# SQLite's single file, made by its own build (with the host's compiler and tclsh).
build_sqlite() {
  local s b
  s="$(fetch sqlite3)"; b="$work/build/sqlite"; mkdir -p "$b" "$prefix/include" "$prefix/lib"
  (cd "$b" && [ -f Makefile ] || "$s/configure" --disable-tcl > configure.log 2>&1)
  make -C "$b" sqlite3.c > "$b/make.log" 2>&1
  emcc -O2 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_DQS=0 -c "$b/sqlite3.c" -o "$b/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$s/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$b/sqlite3.h" "$prefix/include/"
}

# In waves: what builds on another waits for it.
fail=0
run_wave() {
  local pids=()
  for l in "$@"; do lib "$l" & pids+=($!); done
  for p in "${pids[@]}"; do wait "$p" || fail=1; done
  [ "$fail" -eq 0 ] || exit 1
}
run_wave zlib sdl jpeg bullet pugixml json glm fribidi sqlite unibreak
run_wave png freetype
run_wave harfbuzz
echo "build-web: libraries in $prefix" >&2
[ "$mode" = "--libs" ] && exit 0

# The game. The fonts come from the installed Debian packages, beside the build, never into
# the repository.
out="$here/build/web"
mkdir -p "$out/fonts"
for f in /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf /usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf; do
  [ -f "$f" ] || { echo "build-web: missing font $f" >&2; exit 1; }
  cmp -s "$f" "$out/fonts/$(basename "$f")" || cp "$f" "$out/fonts/"
done
# The CJK face whole is 19 MB: the page carries the characters the content uses, the kana,
# and CJK punctuation and full-width forms (a name from outside with another ideograph
# shows the missing-glyph box).
cjk=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
[ -f "$cjk" ] || { echo "build-web: missing font $cjk" >&2; exit 1; }
rm -f "$out/fonts/NotoSansCJK-Regular.ttc"
/usr/bin/python3 - "$here/data" "$out/cjk-text.txt" <<'PY'
import pathlib, sys
chars = set()
for f in pathlib.Path(sys.argv[1]).rglob("*.json"):
    chars.update(c for c in f.read_text(encoding="utf-8") if ord(c) >= 0x2E80)
pathlib.Path(sys.argv[2]).write_text("".join(sorted(chars)), encoding="utf-8")
PY
if [ ! -f "$out/fonts/NotoSansCJK-Subset.otf" ] || [ "$out/cjk-text.txt" -nt "$out/fonts/NotoSansCJK-Subset.otf" ]; then
  /usr/bin/python3 -m fontTools.subset "$cjk" --font-number=0 --text-file="$out/cjk-text.txt" \
    --unicodes="U+0020-007E,U+3000-303F,U+3040-30FF,U+FF00-FFEF" --layout-features='*' \
    --output-file="$out/fonts/NotoSansCJK-Subset.otf"
fi
cmake -S "$here/web" -B "$out/cmake" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" -DCMAKE_BUILD_TYPE=Release \
  -DBW_WEB_PREFIX="$prefix" -DBW_SOURCE_DIR="$here" -DBW_WEB_FONTS="$out/fonts" >&2
# Linked each time, so that the packed content and fonts are always the current ones.
rm -f "$out/cmake/brindlewick.js"
cmake --build "$out/cmake" -j "$jobs" >&2
cp "$out/cmake/brindlewick.js" "$out/cmake/brindlewick.wasm" "$out/cmake/brindlewick.data" "$out/"
cp "$here"/web/page/* "$out/"
echo "build-web: the game is in $out (serve it with scripts/play-web.sh)" >&2
