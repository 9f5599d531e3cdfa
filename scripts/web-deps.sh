#!/usr/bin/env bash
# Builds the libraries of the browser build for WebAssembly, from Debian's source packages, with
# Debian's emscripten, and prints the folder they are installed in (the only line on stdout; what it
# does goes to stderr). The folder is keyed by this script's content:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/tilemerge/web-deps/<hash>/prefix
# so an edit here builds anew and an unchanged script with a complete cache does nothing.
# TM_WEB_DEPS_DIR=DIR builds in DIR instead. CMAKE_BUILD_PARALLEL_LEVEL sets the jobs (default: nproc).
# The sources are downloaded once into web-deps/sources, through a source list of the script's own:
# the system's apt lists are neither read nor changed.
set -euo pipefail

script=$(readlink -f "$0")
base=${XDG_CACHE_HOME:-$HOME/.cache}/tilemerge/web-deps
key=$(sha256sum "$script" | cut -c1-16)
dir=${TM_WEB_DEPS_DIR:-$base/$key}
prefix=$dir/prefix
if [ -f "$dir/complete" ]; then
  echo "$prefix"
  exit 0
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

say() { echo "web-deps: $*" >&2; }
die() {
  echo "web-deps: FAILED: $*" >&2
  exit 1
}

# --- Tools: emscripten, and tclsh to make SQLite's amalgamation. ---
need=()
for p in emscripten tcl dpkg-dev cmake ninja-build; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  say "installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q >&2 || die "apt-get update"
  $sudo apt-get install -y -q --no-install-recommends "${need[@]}" >&2 || die "apt-get install ${need[*]}"
fi

mkdir -p "$dir" "$prefix"/{lib,include} "$base/sources"
build=$dir/build
logs=$dir/logs
mkdir -p "$build" "$logs"
# emcc's temporary files stay in the build; wasm-opt uses the job count, not every core.
export NODE_PATH=/usr/share/nodejs EMCC_TEMP_DIR=$dir/tmp TMPDIR=$dir/tmp BINARYEN_CORES=$jobs
mkdir -p "$TMPDIR"

# One step: its output goes to a log, shown in part when it fails; a finished step is not redone.
step() {
  local name=$1
  shift
  [ -f "$dir/done/$name" ] && return 0
  say "$name"
  local t0=$SECONDS
  # In the background, not under "if": set -e holds inside the step only there.
  ("$@") >"$logs/$name.log" 2>&1 &
  if ! wait $!; then
    tail -n 40 "$logs/$name.log" >&2
    die "$name (the whole log: $logs/$name.log)"
  fi
  mkdir -p "$dir/done"
  touch "$dir/done/$name"
  say "$name: $((SECONDS - t0)) s"
}

# --- Sources: Debian's source packages, through a source list of our own. ---
apt_dir=$base/apt
apt_opts=(-o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" -o Dir::Etc::SourceList=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=$(id -un)"
  -o Debug::NoLocking=1)
# The same mirror as the system's, read from its own list when it names one.
mirror=$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
  head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}

fetch_lists() {
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/sources.list.d/tilemerge-web.sources" <<EOF
Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get "${apt_opts[@]}" update
}

packages=(libsdl2 libsdl2-ttf libsdl2-image libsdl2-mixer freetype harfbuzz fribidi sqlite3 libpng1.6 zlib
  nlohmann-json3 icu)

# Unpacks the source package into $build/src/<name> (Debian's patches applied), downloading it first
# when the sources folder does not have it.
fetch_one() {
  local name=$1 dsc
  dsc=$(apt-get "${apt_opts[@]}" source --print-uris -qq "$name" | sed -n "s/^'[^']*' \([^ ]*\.dsc\) .*/\1/p")
  [ -n "$dsc" ] || { echo "no source package $name" >&2; return 1; }
  if [ ! -f "$base/sources/$dsc" ]; then
    (cd "$base/sources" && apt-get "${apt_opts[@]}" source --download-only -q "$name")
  fi
  rm -rf "$build/src/$name"
  mkdir -p "$build/src"
  dpkg-source --no-check -x "$base/sources/$dsc" "$build/src/$name"
  echo "$name ${dsc%.dsc}" >>"$dir/versions.txt"
}

fetch_all() {
  rm -f "$dir/versions.txt"
  for p in "${packages[@]}"; do fetch_one "$p"; done
}

step apt-lists fetch_lists
step sources fetch_all
src=$build/src

# --- The libraries. ---
# Optimised for size, as the page's download is what a player waits for: the text, store and number
# libraries (most of the code, and run now and then). What draws, decodes and mixes every frame (SDL2
# and its image and mixer libraries, zlib, libpng) keeps -O2 (the function sets its own "local opt").
opt=(-Os)
export EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig
cmake_lib() {
  local name=$1 source=$2
  shift 2
  emcmake cmake -G Ninja -S "$source" -B "$build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="${opt[*]} -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="${opt[*]} -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@"
  cmake --build "$build/$name" -j "$jobs"
  cmake --install "$build/$name"
}

# A pkg-config file naming the archive by its path: emcc turns some -l names into its own ports.
write_pc() {
  local name=$1 version=$2 requires=$3 archive=$4 cflags=${5-}
  [ -n "$cflags" ] || cflags='-I${includedir}/SDL2'
  cat >"$prefix/lib/pkgconfig/$name.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $name
Description: $name for WebAssembly
Version: $version
Requires: $requires
Libs: \${libdir}/$archive
Cflags: $cflags
PC
}

build_zlib() {
  local opt=(-O2)
  cd "$src/zlib"
  CFLAGS="${opt[*]}" emconfigure ./configure --static --prefix="$prefix"
  emmake make -j "$jobs" libz.a
  emmake make install-libs
  cp zlib.h zconf.h "$prefix/include/"
}

build_libpng() {
  local opt=(-O2)
  cmake_lib libpng "$src/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

# FreeType with the modules the game's fonts need (TrueType, CFF and colour bitmaps, their hinters and
# renderers): the default list links every driver, Type 1, PCF and SDF among them.
build_freetype() {
  cat >"$src/freetype/include/freetype/config/ftmodule.h" <<'EOF'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
EOF
  cmake_lib freetype "$src/freetype" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_REQUIRE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include"
}

# SDL_ttf shapes and measures through HarfBuzz but draws with FreeType: HarfBuzz's outline drawing and
# its buffers' text form are left out. (HB_NO_BUFFER_MESSAGE is not: 6.0.0 then misses a symbol.)
build_harfbuzz() {
  cmake_lib harfbuzz "$src/harfbuzz" -DCMAKE_CXX_FLAGS="-DHB_NO_DRAW -DHB_NO_BUFFER_SERIALIZE" \
    -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_HAVE_GLIB=OFF \
    -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF
}

build_sdl2() {
  local opt=(-O2)
  cmake_lib sdl2 "$src/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
    -DSDL_PTHREADS=OFF
}

build_sdl2_ttf() {
  cmake_lib sdl2_ttf "$src/libsdl2-ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
  write_pc SDL2_ttf 2.20.1 "sdl2 freetype2 harfbuzz" libSDL2_ttf.a
}

build_sdl2_image() {
  local opt=(-O2)
  cmake_lib sdl2_image "$src/libsdl2-image" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF
  write_pc SDL2_image 2.6.3 "sdl2 libpng" libSDL2_image.a
}

build_sdl2_mixer() {
  local opt=(-O2)
  cmake_lib sdl2_mixer "$src/libsdl2-mixer" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
  write_pc SDL2_mixer 2.6.2 "sdl2" libSDL2_mixer.a
}

# FriBidi's config.sub does not know emscripten; its tables ship generated, so only lib/ is built.
build_fribidi() {
  cd "$src/fribidi"
  CFLAGS="${opt[*]}" emconfigure ./configure --host=wasm32-unknown-linux --prefix="$prefix" --enable-static \
    --disable-shared --disable-docs
  emmake make -C lib -j "$jobs" install
  emmake make install-pkgconfigDATA
}

# Debian's SQLite has no amalgamation: it is made natively (with tclsh), then compiled for wasm.
build_sqlite() {
  mkdir -p "$build/sqlite-native"
  cd "$build/sqlite-native"
  "$src/sqlite3/configure" --disable-tcl
  make sqlite3.c
  # Without what the settings store never asks for: extensions, shared cache, the deprecated calls,
  # the progress callback, the JSON functions and memory statistics.
  emcc "${opt[@]}" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_SHARED_CACHE \
    -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_JSON -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -c sqlite3.c -o sqlite3.o
  emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
  write_pc sqlite3 3.40.1 "" libsqlite3.a "-I\${includedir}"
}

build_json() {
  cmake_lib json "$src/nlohmann-json3" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

step zlib build_zlib
step libpng build_libpng
step freetype build_freetype
step harfbuzz build_harfbuzz
step sdl2 build_sdl2
step sdl2_ttf build_sdl2_ttf
step sdl2_image build_sdl2_image
step sdl2_mixer build_sdl2_mixer
step fribidi build_fribidi
step sqlite build_sqlite
step json build_json

# ICU: a native build gives the tools (icupkg, genccode) the cross build runs.
icu_opts=(--disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex)
build_icu_native() {
  mkdir -p "$build/icu-native"
  cd "$build/icu-native"
  CFLAGS=-O2 CXXFLAGS=-O2 "$src/icu/source/configure" "${icu_opts[@]}" --with-data-packaging=archive
  # One folder at a time: ICU's data folder races with itself under -j, and its data is not needed.
  mkdir -p lib bin
  make -j "$jobs" all-local
  for d in stubdata common i18n tools; do make -j "$jobs" -C "$d"; done
}

build_icu() {
  mkdir -p "$build/icu"
  cd "$build/icu"
  CFLAGS="${opt[*]}" CXXFLAGS="${opt[*]}" emconfigure "$src/icu/source/configure" "${icu_opts[@]}" \
    --host=wasm32-unknown-linux --prefix="$prefix" --enable-static --disable-shared --disable-tools \
    --with-cross-build="$build/icu-native" --with-data-packaging=archive
  mkdir -p lib bin
  emmake make -j "$jobs" all-local
  for d in stubdata common i18n; do emmake make -j "$jobs" -C "$d"; done
  for d in common i18n; do emmake make -C "$d" install; done
}

# ICU's data, cut to what the game asks of it: the line and word breakers' rules, per locale, with
# the dictionaries of the game's scripts (Chinese and Japanese, Thai, Burmese: the game breaks lines
# by locale, Japanese by phrases, and Chinese between words; no language of the game is written in
# Khmer or Lao, whose dictionaries are a third of a megabyte compressed), and the number formats and
# currencies of the game's languages (data/Langs, as ICU names them) with the bundles they inherit
# from. Character, sentence and title breaking are never asked for. It is compiled into
# libicudata.a, so the page loads no data file of ICU's.
icu_locales=(af ar bn cs da de el en es et fa fi fil fr he hi hu id it ja ko lt lv ms my nl nn no pl pt ro ru
  sk sv sw th tr uk ur ur_PK vi zh zh_Hans zh_Hans_CN zh_Hant zh_Hant_HK)
icu_items=(res_index.res pool.res root.res supplementalData.res numberingSystems.res likelySubtags.res
  metadata.res plurals.res icuver.res
  curr/res_index.res curr/pool.res curr/root.res curr/supplementalData.res)
build_icu_data() {
  local native=$build/icu-native dat=$src/icu/source/data/in/icudt72l.dat
  local run=(env LD_LIBRARY_PATH="$native/lib")
  mkdir -p "$build/icu-data/cut" && cd "$build/icu-data"
  "${run[@]}" "$native/bin/icupkg" -l "$dat" | sort >all.lst
  {
    printf '%s\n' "${icu_items[@]}"
    printf '%s.res\n' "${icu_locales[@]}"
  } | sort -u >keep.lst
  # Every item named must exist (a mistyped name would drop it silently); a language's currency
  # names may be inherited whole, so those are taken where ICU has them.
  comm -13 all.lst keep.lst >missing.lst
  [ ! -s missing.lst ] || { echo "not in ICU's data: $(cat missing.lst)"; return 1; }
  printf 'curr/%s.res\n' "${icu_locales[@]}" | sort | comm -12 all.lst - | sort -u - keep.lst -o keep.lst
  grep -E '^brkitr/([a-zA-Z_]+\.res|line[a-z_]*\.brk|word(_fi_sv)?\.brk|(cj|thai|burmese)dict\.dict)$' all.lst |
    sort -u - keep.lst -o keep.lst
  comm -23 all.lst keep.lst >remove.lst
  # The root break bundle names every breaker and dictionary; those dropped on purpose are the only
  # missing items allowed.
  "${run[@]}" "$native/bin/icupkg" --ignore-deps -r remove.lst "$dat" cut/icudt72l.dat 2>deps.txt
  if grep -v 'depends on missing item brkitr/' deps.txt; then return 1; fi
  echo "$(wc -l <keep.lst) of $(wc -l <all.lst) items kept"
  # genccode names the array after the file; ICU's library looks for icudt72_dat.
  cp cut/icudt72l.dat icudt72.dat
  "${run[@]}" "$native/bin/genccode" -d . icudt72.dat
  emcc -I"$prefix/include" -c icudt72_dat.c -o icudt72_dat.o
  rm -f "$prefix/lib/libicudata.a"
  emar rcs "$prefix/lib/libicudata.a" icudt72_dat.o
  ls -l cut/icudt72l.dat
  local v=72.1
  write_pc icu-uc $v "" "libicuuc.a \${libdir}/libicudata.a" "-I\${includedir}"
  write_pc icu-i18n $v "icu-uc" libicui18n.a "-I\${includedir}"
}

step icu-native build_icu_native
step icu build_icu
step icu-data build_icu_data

# The build trees are not needed once everything is installed; the stamp is written last.
cp "$dir/versions.txt" "$prefix/versions.txt"
rm -rf "$build" "$dir/tmp"
touch "$dir/complete"
say "done: $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
