#!/usr/bin/env bash
# The installed program as a player or a distribution gets it: `cmake --install`
# into a scratch DESTDIR (mode "install"), the .deb that `cpack -G DEB` makes,
# unpacked into a scratch root (mode "deb"), or a player's `cmake --install
# --prefix ~/.local` (mode "local", in a scratch home). Each time the layout is
# checked, the desktop entry, metainfo and man pages go through their own
# validators, the icons have the sizes their folders name, and the installed
# runner, started from an empty folder, finds the installed library and plays a
# round on it. The package also goes through lintian, which must find no error
# or warning; the ~/.local install is started from its menu entry as a desktop
# does, with a PATH that lacks its bin/.
#   install_test.sh install|deb|local SOURCE BUILD PREFIX BINDIR DATADIR DATAROOTDIR MANDIR APP_ID VERSION
# (the folders relative to the prefix, as GNUInstallDirs names them)
set -euo pipefail

[ $# -eq 10 ] || {
    echo "usage: install_test.sh install|deb|local SOURCE BUILD PREFIX BINDIR DATADIR DATAROOTDIR MANDIR APP_ID VERSION" >&2
    exit 2
}
mode=$1 source=$2 build=$3 prefix=$4 bindir=$5 datadir=$6 datarootdir=$7 mandir=$8 app_id=$9
version=${10}
# Where the package differs from a plain install, as Debian's policy asks.
man_suffix=""
doc_files="LICENSE README.md"
if [ "$mode" = deb ]; then
    bindir=games man_suffix=.gz doc_files="README.md copyright changelog.gz"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Files that must be installed, relative to the prefix.
expected_files() {
    echo "$bindir/vextrel"
    echo "$bindir/vextrel-headless"
    echo "$bindir/vextrel-check"
    (cd "$source/data" && find . -type f ! -name '.*' | sed "s|^\./|$datadir/vextrel/|")
    echo "$datarootdir/applications/$app_id.desktop"
    echo "$datarootdir/metainfo/$app_id.metainfo.xml"
    for size in 16 32 48 64 128 256; do
        echo "$datarootdir/icons/hicolor/${size}x${size}/apps/$app_id.png"
    done
    echo "$datarootdir/icons/hicolor/scalable/apps/$app_id.svg"
    for page in "$source"/docs/man/*.6; do echo "$mandir/man6/$(basename "$page")$man_suffix"; done
    for file in $doc_files; do echo "$datarootdir/doc/vextrel/$file"; done
}

check_layout() {
    local top=$1
    while read -r file; do
        [ -f "$top/$file" ] || fail "not installed: $file"
    done < <(expected_files)
    for program in vextrel vextrel-headless vextrel-check; do
        [ -x "$top/$bindir/$program" ] || fail "not executable: $bindir/$program"
    done
    [ ! -e "$top/$datadir/vextrel/.gitattributes" ] || fail "the library's .gitattributes was installed"
    # Hardened as Debian's packages are, whether packaged or not: position
    # independent, relocations read-only and bound at start, the stack protector
    # and fortified functions called.
    # Each listing is read whole first: grep -q stops at its first match, and the
    # pipe's writer would then die of SIGPIPE, which pipefail takes for a failure.
    local file header segments dynamic symbols
    for program in vextrel vextrel-headless vextrel-check; do
        file="$top/$bindir/$program"
        header=$(readelf -h "$file") segments=$(readelf -lW "$file")
        dynamic=$(readelf -dW "$file") symbols=$(nm -D "$file")
        grep -q "Type: *DYN" <<<"$header" || fail "$program is not position independent"
        grep -q GNU_RELRO <<<"$segments" || fail "$program has no read-only relocations"
        grep -q "FLAGS.*\bNOW\b" <<<"$dynamic" || fail "$program is not bound at start"
        grep -q " U __stack_chk_fail" <<<"$symbols" || fail "$program has no stack protector"
        grep -q " U __[a-z]*_chk" <<<"$symbols" || fail "$program calls no fortified function"
    done
}

check_validators() {
    local top=$1
    local desktop="$top/$datarootdir/applications/$app_id.desktop"
    local metainfo="$top/$datarootdir/metainfo/$app_id.metainfo.xml"
    # Not even a hint or a pedantic remark.
    local said
    said=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$said" ] ||
        fail "desktop-file-validate $desktop: $said"
    said=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) &&
        [ "$said" = "✔ Validation was successful." ] || fail "appstreamcli validate $metainfo: $said"
    # The manual path is the installed one, indexed, so a reference to a page
    # that was not installed is reported too.
    PATH="$PATH:/usr/sbin" makewhatis "$top/$mandir" || fail "makewhatis $top/$mandir"
    for page in "$top/$mandir"/man6/*.6"$man_suffix"; do
        mandoc -T lint -W style -M "$top/$mandir" "$page" || fail "mandoc -T lint $page"
    done

    # The three files name one another by the id; the entry names the installed
    # program by its full path, as the desktop will find it.
    grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry's icon is not $app_id"
    local exec
    case "$prefix/$bindir/vextrel" in
    *[[:space:]]*) exec="\"$prefix/$bindir/vextrel\"" ;;
    *) exec="$prefix/$bindir/vextrel" ;;
    esac
    grep -qxF "Exec=$exec" "$desktop" || fail "the desktop entry does not start $exec: $(grep Exec "$desktop")"
    grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $app_id.desktop"
    grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
    for shot in title.png round.png; do
        grep -q "<image[^>]*>[^<]*/$shot</image>" "$metainfo" || fail "the metainfo lacks $shot"
    done

    for size in 16 32 48 64 128 256; do
        local icon="$top/$datarootdir/icons/hicolor/${size}x${size}/apps/$app_id.png"
        file -b "$icon" | grep -q "^PNG image data, $size x $size," ||
            fail "$icon is not a $size x $size PNG: $(file -b "$icon")"
    done
    grep -q '<svg[^>]* viewBox="0 0 64 64"' "$top/$datarootdir/icons/hicolor/scalable/apps/$app_id.svg" ||
        fail "the scalable icon has no viewBox"
}

# The installed runner, from an empty folder with an empty home and no system
# data folders, must find the library installed beside it and play on it.
check_play() {
    local top=$1
    local runner="$top/$bindir/vextrel-headless"
    local library="$top/$datadir/vextrel"
    local home="$scratch/home" here="$scratch/here" out="$scratch/out"
    mkdir -p "$home" "$here" "$out"

    local shown
    shown=$(cd "$here" && env -u XDG_DATA_HOME HOME="$home" XDG_DATA_DIRS=/nonexistent \
        "$runner" --version) || fail "$runner --version"
    [ "$shown" = "vextrel-headless $version" ] || fail "--version printed \"$shown\""

    local status=0
    (cd "$here" && printf 'x1Ann{enter}ETAOINS' |
        env -u XDG_DATA_HOME HOME="$home" XDG_DATA_DIRS=/nonexistent \
            "$runner" --find-library --keys - --clock 12:00:00 --out "$out" --log "$out/log.jsonl") ||
        status=$?
    [ "$status" -eq 3 ] || fail "the round ended with status $status, not 3 (script used up)"
    ! grep -q '"ev":"fatal"' "$out/log.jsonl" || fail "the round ended on a fatal error"
    [ -z "$(ls -A "$here")" ] || fail "the runner wrote into the folder it started in"

    local name category
    name=$(sed -n 27p "$out/final.txt" | sed 's/ *$//' | cut -c1-40 | sed 's/ *$//')
    [ "$name" = "Player's Name: ANN" ] || fail "row 27 shows \"$name\""
    category=$(sed -n 28p "$out/final.txt" | cut -c1-48 | sed 's/ *$//')
    case "$category" in
    "Catergory: "?*) ;;
    *) fail "row 28 shows \"$category\"" ;;
    esac
    grep -qi ",${category#Catergory: }"$'\r'"\?\$" "$library"/*.txt ||
        fail "\"${category#Catergory: }\" is no category of the installed library"

    # The installed checker, from the same empty folder, checks the library
    # installed beside it and finds nothing wrong with it.
    local checked
    checked=$(cd "$here" && env -u XDG_DATA_HOME HOME="$home" XDG_DATA_DIRS=/nonexistent \
        "$top/$bindir/vextrel-check") || fail "vextrel-check on the installed library: $checked"
    grep -qx "library: $library" <<<"$checked" || fail "vextrel-check did not check $library: $checked"
    grep -qx "0 errors, 0 warnings" <<<"$checked" || fail "vextrel-check found faults: $checked"

    # Without the installed library nothing is found, and stderr names the
    # installed folder among the places looked at: it was that folder that played.
    mv "$library" "$library.away"
    local errors
    errors=$(cd "$here" && printf 'x1Ann{enter}k' |
        env -u XDG_DATA_HOME HOME="$home" XDG_DATA_DIRS=/nonexistent \
            "$runner" --find-library --keys - --out "$out" 2>&1 >/dev/null) || true
    mv "$library.away" "$library"
    case "$errors" in
    *"$library"*) ;;
    *) fail "with the library gone, stderr does not name $library: $errors" ;;
    esac
}

case "$mode" in
install)
    root="$scratch/root"
    DESTDIR="$root" cmake --install "$build" >"$scratch/install.log" || {
        cat "$scratch/install.log" >&2
        fail "cmake --install"
    }
    top="$root$prefix"
    ;;
deb)
    cpack -G DEB -B "$scratch/package" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" || {
        cat "$scratch/cpack.log" >&2
        fail "cpack -G DEB"
    }
    deb=$(find "$scratch/package" -maxdepth 1 -name '*.deb')
    [ "$(echo "$deb" | wc -l)" -eq 1 ] && [ -n "$deb" ] || fail "cpack made no single .deb: $deb"

    info=$(dpkg-deb -f "$deb" Package Section Depends Maintainer Description Homepage)
    grep -qx "Package: vextrel" <<<"$info" || fail "package name: $info"
    grep -qx "Section: games" <<<"$info" || fail "section: $info"
    grep -q "^Maintainer: .*<.*@.*>$" <<<"$info" || fail "no maintainer: $info"
    # A summary line, then the long description's paragraphs.
    [ "$(grep -c "^ " <<<"$info")" -ge 3 ] || fail "no long description: $info"
    # The project has no web site of its own.
    ! grep -q "^Homepage:" <<<"$info" || fail "a homepage: $info"
    # Computed from the programs: the window library and the C++ runtime at least.
    grep -q "^Depends: .*libsdl2-2.0-0" <<<"$info" || fail "no SDL2 dependency: $info"
    grep -q "^Depends: .*libstdc++6" <<<"$info" || fail "no C++ runtime dependency: $info"

    # Every file lies under /usr, owned by root, and the listing holds the layout.
    dpkg-deb -c "$deb" >"$scratch/contents"
    awk '$6 !~ /^\.\/usr\// && $6 != "./" { print "outside /usr: " $6; bad = 1 } END { exit bad }' \
        "$scratch/contents" || fail "files outside /usr"
    awk '$2 != "root/root" { print "owner " $2 ": " $6; bad = 1 } END { exit bad }' \
        "$scratch/contents" || fail "files not owned by root"
    prefix=/usr
    while read -r file; do
        grep -q " \./usr/$file\$" "$scratch/contents" || fail "not in the package: /usr/$file"
    done < <(expected_files)

    # Debian's own judge of a package: no error, no warning, and every
    # informational tag either gone or overridden in the package with its reason.
    if command -v lintian >/dev/null; then
        lintian --fail-on error,warning,info --info --pedantic --tag-display-limit 0 "$deb" \
            >"$scratch/lintian.log" 2>&1 || fail "lintian tags the package: $(cat "$scratch/lintian.log")"
    else
        fail "lintian is not installed"
    fi

    root="$scratch/root"
    dpkg-deb -x "$deb" "$root"
    top="$root/usr"
    ;;
local)
    # A player's install into a home whose name holds a blank, as any can.
    prefix="$scratch/home of a player/.local"
    cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || {
        cat "$scratch/install.log" >&2
        fail "cmake --install --prefix $prefix"
    }
    top="$prefix"
    ;;
*)
    echo "install_test.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac

# The menu entry started as a desktop starts it (gio parses its Exec by the
# desktop entry rules), under a virtual display, from a PATH without the
# install's bin/: the game's window must appear, from the installed program.
check_menu_start() {
    local top=$1
    local tool
    for tool in Xvfb gio xdotool; do
        command -v "$tool" >/dev/null || {
            fail "$tool is not installed"
            return
        }
    done
    mkdir -p "$scratch/menu"
    # A display of its own whose number the server picks itself (-displayfd), so
    # that tests starting servers at the same time never reach for one number.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$scratch/display" >/dev/null 2>&1 &
    local server=$! number=""
    for _ in $(seq 200); do
        number=$(head -n 1 "$scratch/display")
        [ -n "$number" ] && break
        sleep 0.05
    done
    if [ -z "$number" ]; then
        kill "$server" 2>/dev/null || true
        fail "Xvfb did not start"
        return
    fi
    local status=0
    DISPLAY=":$number" bash -c '
        cd "$1" || exit 10
        env -i DISPLAY="$DISPLAY" HOME="$2" PATH=/usr/bin:/bin \
            SDL_AUDIODRIVER=dummy gio launch "$3" || exit 11
        for _ in $(seq 200); do
            window=$(xdotool search --name "^Vextrel\$" 2>/dev/null | head -n 1)
            [ -n "$window" ] && break
            sleep 0.1
        done
        [ -n "$window" ] || exit 12
        pid=$(xdotool getwindowpid "$window")
        program=$(readlink "/proc/$pid/exe")
        kill "$pid"
        while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
        [ "$program" = "$4" ] || exit 13
    ' menu-start "$scratch/menu" "$scratch/home" "$top/$datarootdir/applications/$app_id.desktop" \
        "$top/$bindir/vextrel" || status=$?
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    case $status in
    0) ;;
    11) fail "gio launch could not start the menu entry's program with PATH=/usr/bin:/bin" ;;
    12) fail "no game window appeared after starting the menu entry" ;;
    13) fail "the menu entry started another program than $top/$bindir/vextrel" ;;
    *) fail "starting the menu entry under Xvfb: status $status" ;;
    esac
}

check_layout "$top"
check_validators "$top"
check_play "$top"
[ "$mode" != local ] || check_menu_start "$top"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed ($mode): layout, validators and a round on the installed library all good"
