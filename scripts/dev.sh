#!/usr/bin/env bash
# One entry for a fresh Debian 12 machine: install what is missing, build, then
# play the game on the bundled phrase library or run every test.
#   scripts/dev.sh play   build and start the game in a window
#   scripts/dev.sh test   build and run every test
#   scripts/dev.sh build  only build
#   scripts/dev.sh web    build the web page (build-web/) and serve it on 127.0.0.1
#   scripts/dev.sh windows  cross-build for Windows: build-windows/ with a ZIP and an installer
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

packages=(build-essential cmake pkg-config libsdl2-dev libx11-dev libxext-dev libxrandr-dev libpng-dev libgtest-dev
          console-setup-linux unifont)
test_packages=(clang libclang-rt-14-dev xvfb xauth xdotool x11-apps libx11-dev)
# The launcher's window tests: a window manager grants fullscreen, xprop sees it up.
test_packages+=(openbox x11-utils)
# The install tests: the validators of the desktop files and man pages, the .deb
# and lintian's verdict on it, and gio to start the menu entry as a desktop does.
test_packages+=(desktop-file-utils appstream mandoc dpkg-dev file lintian libglib2.0-bin)
# The browser tests drive both browsers through puppeteer-core (tests/web/package.json).
web_packages=(emscripten nodejs chromium firefox-esr console-setup-linux unifont)
# The Windows build (scripts/windows.sh): the cross compiler, zlib, the installer
# maker, Debian's source package tools, and Wine for its tests.
windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nsis dpkg-dev wine64)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

build_in() {
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
}

# The web build: Debian's emscripten runs its tools on Debian's node modules,
# and the font generator runs under node at build time.
build_web() {
    install_missing "${web_packages[@]}"
    command -v npm >/dev/null || install_missing npm
    export NODE_PATH=/usr/share/nodejs
    # The package's system libraries come prebuilt in a frozen cache that cannot be
    # filled elsewhere, so an EM_CACHE without them (a fresh CI cache) is set aside.
    if [ -n "${EM_CACHE:-}" ] && [ ! -e "$EM_CACHE/sysroot_install.stamp" ]; then
        echo "EM_CACHE=$EM_CACHE lacks emscripten's system libraries; using the package's own"
        unset EM_CACHE
    fi
    emcmake cmake -S "$root" -B "$root/build-web" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CROSSCOMPILING_EMULATOR=node >/dev/null
    cmake --build "$root/build-web" -j"$jobs"
}

# The browser tests against the native build's headless runner, in Chromium and
# Firefox ESR (VEXTREL_BROWSERS=chromium runs one).
web_tests() {
    (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    (cd "$root/tests/web" &&
        VEXTREL_WEB_DIR="$root/build-web/web" VEXTREL_HEADLESS="$build/tools/vextrel-headless" \
            node --test)
}

case "${1:-}" in
play)
    install_missing "${packages[@]}"
    build_in "$build"
    cd "$root/data"
    exec "$build/vextrel"
    ;;
build)
    install_missing "${packages[@]}"
    build_in "$build"
    ;;
test)
    install_missing "${packages[@]}" "${test_packages[@]}"
    build_in "$build" -DVEXTREL_WERROR=ON
    ctest --test-dir "$build" --output-on-failure -j"$jobs"
    install_missing "${windows_packages[@]}" && bash "$root/scripts/windows.sh" test "$root" "$jobs"
    echo "== Web build (build-web) and browser tests"
    build_web
    web_tests
    if [ -x "$root/scripts/extra-tests.sh" ]; then
        "$root/scripts/extra-tests.sh" "$root" "$jobs"
    fi
    ;;
windows)
    install_missing "${packages[@]}" "${windows_packages[@]}"
    bash "$root/scripts/windows.sh" build "$root" "$jobs"
    ;;
web)
    build_web
    exec node "$root/scripts/serve-web.mjs" "$root/build-web/web" "${PORT:-8080}"
    ;;
*)
    echo "usage: scripts/dev.sh play|test|build|web|windows" >&2
    exit 2
    ;;
esac
