#!/usr/bin/env bash
# Builds the web page: build-web/ receives the static files that make it (index.html,
# its script and style, the worker that runs the programs, and each program's .js and
# .wasm), to be served as they are: python3 -m http.server -d build-web
#
# The programs are the same sources as on Linux, built with Debian's emscripten; zlib
# and libpng for the browser are built from Debian's source packages of the libraries
# the native build links. Everything else it makes is kept in build-wasm/; a second run
# reuses the libraries built there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh --web

work=$PWD/build-wasm
deps=$work/deps
page=$PWD/build-web
jobs=$(nproc)
# Debian's emscripten runs its optimiser with the machine's node, which finds Debian's
# JavaScript modules (acorn) only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The source packages of the libraries that the native build links, unpacked in $1,
# from the release the machine runs (its point release, whose sources every mirror
# keeps), with apt's own lists kept in the scratch folder: the machine's configuration
# is only read.
fetch_sources() {
    local into=$1 state=$1/apt release=""
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/sources.list.d"
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $file ]] && sed -n 's/^deb[[:space:]]/deb-src /p' "$file" >>"$state/sources.list"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f $file ]] && sed 's/^Types:.*/Types: deb-src/' "$file" >"$state/sources.list.d/$(basename "$file")"
    done
    local apt=(-o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/sources.list.d"
               -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache")
    # As root apt downloads as its own user, who may not write in the scratch folder.
    [[ $(id -u) -ne 0 ]] || apt+=(-o APT::Sandbox::User=root)
    echo "Fetching the source packages of zlib and libpng"
    apt-get "${apt[@]}" -qq update
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    local packages=() dev
    for dev in zlib1g-dev libpng-dev; do
        packages+=("$(dpkg-query -W -f '${source:Package}' "$dev")${release:+/$release}")
    done
    (cd "$into" && apt-get "${apt[@]}" -qq source "${packages[@]}" >/dev/null)
}

# Compiles the C files named (relative to $2) into the archive $1.
build_archive() {
    local archive=$1 from=$2
    shift 2
    local objects=$work/objects/$(basename "$archive" .a)
    mkdir -p "$objects"
    printf '%s\n' "$@" | xargs -P "$jobs" -I{} emcc -O2 -I"$deps/include" -c "$from/{}" -o "$objects/{}.o"
    rm -f "$archive"
    (cd "$objects" && emar rcs "$archive" "${@/%/.o}")
}

build_libraries() {
    local src=$deps/src
    rm -rf "$src" "$deps/include" "$deps/lib"
    mkdir -p "$src" "$deps/include" "$deps/lib"
    fetch_sources "$src"
    local zlib libpng
    zlib=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'zlib-*')
    libpng=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libpng*')
    cp "$zlib/zlib.h" "$zlib/zconf.h" "$deps/include/"
    cp "$libpng/png.h" "$libpng/pngconf.h" "$deps/include/"
    cp "$libpng/scripts/pnglibconf.h.prebuilt" "$deps/include/pnglibconf.h"
    echo "Building zlib and libpng for the browser"
    build_archive "$deps/lib/libz.a" "$zlib" adler32.c compress.c crc32.c deflate.c infback.c inffast.c inflate.c \
        inftrees.c trees.c uncompr.c zutil.c
    build_archive "$deps/lib/libpng16.a" "$libpng" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c \
        pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
}

[[ -f $deps/lib/libz.a && -f $deps/lib/libpng16.a ]] || build_libraries

emcmake cmake -S . -B "$work/cmake" -G Ninja -DGLAZEMIX_TESTS=OFF -DGLAZEMIX_WERROR=ON \
    -DPNG_PNG_INCLUDE_DIR="$deps/include" -DPNG_LIBRARY="$deps/lib/libpng16.a" \
    -DZLIB_INCLUDE_DIR="$deps/include" -DZLIB_LIBRARY="$deps/lib/libz.a" \
    -DGLAZEMIX_PNG_STATIC="$deps/lib/libpng16.a" -DGLAZEMIX_ZLIB_STATIC="$deps/lib/libz.a" >/dev/null
cmake --build "$work/cmake" --target web_page

rm -rf "$page"
cp -r "$work/cmake/web/page" "$page"
echo "Wrote the page to build-web/: python3 -m http.server -d build-web serves it"
