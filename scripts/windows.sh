#!/usr/bin/env bash
# The Windows build, cross-compiled with Debian's mingw-w64, and its tests under Wine.
#   scripts/windows.sh build ROOT JOBS   build-windows/: the programs, a ZIP and an installer
#   scripts/windows.sh test ROOT JOBS    build, then the Wine tests against the native build/
# SDL2 and libpng come from Debian's source packages, built once and kept in
# build-windows/deps/ (delete it to build them again).
set -euo pipefail

root=$(cd "${2:?usage: scripts/windows.sh build|test ROOT JOBS}" && pwd)
jobs=${3:-2}
out="$root/build-windows"
deps="$out/deps"
prefix="$deps/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# The machine's own Debian archive and suite, read from its sources; fetching
# their source packages needs only a private apt setup beside them.
machine_archive() {
    local file=/etc/apt/sources.list.d/debian.sources
    if [ -f "$file" ]; then
        uri=$(awk '/^URIs:/ {print $2; exit}' "$file")
        suite=$(awk '/^Suites:/ {print $2; exit}' "$file")
    else
        read -r uri suite < <(awk '$1 == "deb" && $2 !~ /^\[/ {print $2, $3; exit}' /etc/apt/sources.list)
    fi
    [ -n "$uri" ] && [ -n "$suite" ] || { echo "no Debian archive in the apt sources" >&2; exit 1; }
}

fetch_sources() {
    local apt="$deps/apt" uri suite
    machine_archive
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/src"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$uri" "$suite" >"$apt/deb-src.sources"
    local options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt"
                   -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
                   -o APT::Sandbox::User=root -qq)
    apt-get "${options[@]}" update
    (cd "$deps/src" && apt-get "${options[@]}" source --download-only libsdl2 libpng1.6)
}

# One library from its Debian source package, with Debian's patches applied,
# cross-built and installed into the prefix.
build_dependency() {
    local package=$1 stamp="$deps/$1.done"
    shift
    [ -e "$stamp" ] && return 0
    local dsc
    dsc=$(ls "$deps/src/${package}"_*.dsc)
    rm -rf "$deps/src/$package"
    dpkg-source --no-check -x "$dsc" "$deps/src/$package" >/dev/null
    cmake -S "$deps/src/$package" -B "$deps/build-$package" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
    cmake --build "$deps/build-$package" -j"$jobs" >/dev/null
    cmake --install "$deps/build-$package" >/dev/null
    touch "$stamp"
}

build_dependencies() {
    [ -e "$deps/libsdl2.done" ] && [ -e "$deps/libpng1.6.done" ] && return 0
    ls "$deps/src/"libsdl2_*.dsc "$deps/src/"libpng1.6_*.dsc >/dev/null 2>&1 || fetch_sources
    echo "== SDL2 and libpng for Windows (once, kept in build-windows/deps)"
    build_dependency libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
    build_dependency libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_USE_STATIC_LIBS=ON
}

# The font and icon generators run here, so a native build of this tree makes them.
build_host_tools() {
    cmake -S "$root" -B "$out/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$out/host" -j"$jobs" --target fontgen icongen >/dev/null
}

build_windows() {
    build_dependencies
    build_host_tools
    echo "== Windows programs, ZIP and installer (build-windows)"
    cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DVEXTREL_HOST_TOOLS="$out/host/host-tools.cmake" >/dev/null
    cmake --build "$out" -j"$jobs"
    (cd "$out" && cpack -G ZIP >/dev/null && cpack -G NSIS >/dev/null)
    ls "$out"/Vextrel-*.zip "$out"/Vextrel-*.exe
}

# Wine on a display of its own with a window manager; DISPLAY is set before the
# first Wine call, as a Wine server started without one breaks later windows.
wine_tests() {
    local native="$root/build"
    cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$native" -j"$jobs" --target tests_wine vextrel-headless >/dev/null
    scratch=$(mktemp -d)
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb ${openbox:-} 2>/dev/null; rm -rf "$scratch"' EXIT
    for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -1 "$scratch/display")"
    openbox --sm-disable >/dev/null 2>&1 &
    openbox=$!
    # Wine's HID bus costs a few per cent of a core; other WINEDEBUG channels and
    # a WINEPATH would hide a missing DLL.
    export WINEDLLOVERRIDES=winebus.sys=d WINEDEBUG=err+module
    unset WINEPATH
    export VEXTREL_WINE=/usr/lib/wine/wine64 VEXTREL_WINESERVER=/usr/lib/wine/wineserver64
    export VEXTREL_WINDOWS_BUILD="$out" VEXTREL_WINE_TEMPLATE="$out/wine-template"
    if [ ! -e "$VEXTREL_WINE_TEMPLATE/system.reg" ]; then
        echo "== A Wine prefix to copy for each test (once, kept in build-windows/wine-template)"
        rm -rf "$VEXTREL_WINE_TEMPLATE"
        WINEPREFIX="$VEXTREL_WINE_TEMPLATE" "$VEXTREL_WINE" wineboot -i >/dev/null 2>&1
        WINEPREFIX="$VEXTREL_WINE_TEMPLATE" "$VEXTREL_WINESERVER" -w
    fi
    echo "== The Windows build under Wine"
    "$native/tests/tests_wine"
}

case "${1:-}" in
build)
    build_windows
    ;;
test)
    build_windows
    wine_tests
    ;;
*)
    echo "usage: scripts/windows.sh build|test ROOT JOBS" >&2
    exit 2
    ;;
esac
