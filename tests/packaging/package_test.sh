#!/usr/bin/env bash
# Builds the Debian packages from a release build with cpack into a temporary folder, checks
# their metadata and contents (dpkg-deb -I/-c), runs lintian, then unpacks them into temporary
# roots and runs what they hold: the game headless through one automation command, the server
# on a loopback port it picks itself until /healthz answers. Everything it starts is stopped on exit.
#
#   package_test.sh <build dir> <version> <private lib dir> <server: ON|OFF>
set -uo pipefail

build=$1 version=$2 libdir=$3 with_server=$4
arch=$(dpkg --print-architecture)
work=$(mktemp -d "${TMPDIR:-/tmp}/quintara-packages.XXXXXX")
server_pid=
failures=0

cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
ok() { echo "ok: $*"; }
# expect <what> <command...>: the command must succeed.
expect() {
    local what=$1
    shift
    if "$@"; then ok "$what"; else fail "$what"; fi
}

# field <deb> <name>: one control field.
field() { dpkg-deb -f "$1" "$2"; }

# has_paths <listing> <path...>: every path appears in the dpkg-deb -c listing.
has_paths() {
    local listing=$1 p missing=0
    shift
    for p in "$@"; do
        grep -qF -- " ./$p" <<<"$listing" || { echo "  missing: /$p"; missing=1; }
    done
    return $missing
}

# check_common <deb> <package> <section>: control fields and contents every package shares.
check_common() {
    local deb=$1 pkg=$2 listing
    expect "$pkg: package name" [ "$(field "$deb" Package)" = "$pkg" ]
    expect "$pkg: version $version" [ "$(field "$deb" Version)" = "$version" ]
    expect "$pkg: architecture $arch" [ "$(field "$deb" Architecture)" = "$arch" ]
    expect "$pkg: section $3" [ "$(field "$deb" Section)" = "$3" ]
    expect "$pkg: maintainer" grep -q '<.*@.*>' <<<"$(field "$deb" Maintainer)"
    expect "$pkg: depends on the C library (shlibdeps)" \
        grep -q 'libc6 (>= ' <<<"$(field "$deb" Depends)"
    listing=$(dpkg-deb -c "$deb")
    expect "$pkg: copyright and changelog" \
        has_paths "$listing" "usr/share/doc/$pkg/copyright" "usr/share/doc/$pkg/changelog.gz"
    expect "$pkg: every file owned by root" \
        bash -c '! awk "{print \$2}" <<<"$1" | grep -v "^root/root$"' _ "$listing"
    expect "$pkg: lintian finds no errors" \
        bash -c 'out=$(lintian --fail-on error "$1" 2>&1); rc=$?; echo "$out" | sed "s/^/  /"; exit $rc' \
        _ "$deb"
}

echo "== cpack"
if ! timeout 600 cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack"
    exit 1
fi

echo "== the game's package"
game="$work/out/quintara_${version}_${arch}.deb"
if [ ! -f "$game" ]; then
    fail "no $game"
    exit 1
fi
check_common "$game" quintara games
depends=$(field "$game" Depends)
expect "quintara: depends on SDL2 and libcurl from shlibdeps" \
    grep -q 'libsdl2-2.0-0 (>= .*libcurl4\|libcurl4.*libsdl2-2.0-0 (>= ' <<<"$depends"
expect "quintara: no dependency on its own private library" \
    bash -c '! grep -q libquintara <<<"$1"' _ "$depends"
listing=$(dpkg-deb -c "$game")
icons=()
for n in 16 22 24 32 48 64 128 256 512; do icons+=("usr/share/icons/hicolor/${n}x${n}/apps/quintara.png"); done
expect "quintara: program, private library, assets, desktop entry, metadata, manual, icons" \
    has_paths "$listing" usr/games/quintara "usr/$libdir/libquintara.so" \
    usr/share/quintara/res/en.json usr/share/quintara/res/ar.json usr/share/quintara/card.plist \
    usr/share/quintara/sounds.plist usr/share/quintara/i77/main_bg.png \
    usr/share/applications/quintara.desktop \
    usr/share/metainfo/example.quintara.quintara.metainfo.xml \
    usr/share/man/man6/quintara.6.gz "${icons[@]}"
expect "quintara: everything under /usr" \
    bash -c '! awk "{print \$6}" <<<"$1" | grep -v "^\./usr/\|^\./$"' _ "$listing"

root="$work/game-root"
dpkg-deb -x "$game" "$root"
desktop="$root/usr/share/applications/quintara.desktop"
expect "quintara.desktop: valid" desktop-file-validate "$desktop"
expect "quintara.desktop: Game category and Arabic name" \
    bash -c 'grep -q "^Categories=.*Game;" "$1" && grep -q "^Name\[ar\]=." "$1"' _ "$desktop"
expect "metainfo: valid" \
    appstreamcli validate --no-net --pedantic \
    "$root/usr/share/metainfo/example.quintara.quintara.metainfo.xml"
expect "metainfo: screenshots have captions" \
    bash -c '[ "$(grep -c "<caption>" "$1")" -ge 2 ]' _ \
    "$root/usr/share/metainfo/example.quintara.quintara.metainfo.xml"
expect "manual page: formats without warnings" \
    bash -c '[ -z "$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)" ]' _ \
    "$root/usr/share/man/man6/quintara.6.gz"

# documents_options <program> <manual page>: every long option of --help is in the manual.
documents_options() {
    local page opt missing=0
    page=$(zcat "$2")
    for opt in $(timeout 20 "$1" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        grep -qF -- "${opt//-/\\-}" <<<"$page" || { echo "  not in the manual: $opt"; missing=1; }
    done
    return $missing
}

program="$root/usr/games/quintara"
loaded=$(ldd "$program" | awk '$1 == "libquintara.so" {print $3}')
expect "unpacked game loads its own private library" \
    [ "$(realpath -m "$loaded")" = "$(realpath "$root/usr/$libdir/libquintara.so")" ]
expect "manual page: every option of --help" \
    documents_options "$program" "$root/usr/share/man/man6/quintara.6.gz"
expect "unpacked game: --version prints quintara $version" \
    [ "$(timeout 20 "$program" --version)" = "quintara $version" ]
# One automation command, no --assets: the assets must be found under the unpacked root.
reply=$(echo '{"cmd":"tree"}' | timeout 60 "$program" --headless --automation \
    --data-dir "$work/game-data" 2>"$work/game.err")
expect "unpacked game answers tree on the main menu" \
    grep -q '^{"ok":true,"scene":"KXMainMenu"' <<<"$reply"
expect "unpacked game drew the main menu's picture from its own assets" \
    grep -q '"picture":"main_bg.png","text":"","x":[0-9.]*,"y":[0-9.]*,"w":[1-9]' <<<"$reply"
expect "unpacked game found its assets" bash -c '! grep -q "Assets not found" "$1"' _ "$work/game.err"

echo "== the server's package"
if [ "$with_server" != ON ]; then
    echo "SKIP: this build has no quintara-server target; the server's package is not checked"
else
    server="$work/out/quintara-server_${version}_${arch}.deb"
    if [ ! -f "$server" ]; then
        fail "no $server"
        exit 1
    fi
    check_common "$server" quintara-server games
    expect "quintara-server: depends on adduser" grep -q adduser <<<"$(field "$server" Depends)"
    listing=$(dpkg-deb -c "$server")
    expect "quintara-server: program, unit, settings, manual, the board" \
        has_paths "$listing" usr/sbin/quintara-server lib/systemd/system/quintara-server.service \
        etc/quintara-server/settings.json etc/default/quintara-server \
        usr/share/man/man8/quintara-server.8.gz usr/share/quintara-server/card.plist
    expect "quintara-server: settings kept on upgrade (conffiles)" \
        bash -c 'dpkg-deb -I "$1" conffiles | grep -qx /etc/quintara-server/settings.json' _ "$server"
    for script in postinst prerm postrm; do
        expect "quintara-server: $script" bash -c 'dpkg-deb -I "$1" "$2" | sh -n' _ "$server" "$script"
    done
    sroot="$work/server-root"
    dpkg-deb -x "$server" "$sroot"
    unit="$sroot/lib/systemd/system/quintara-server.service"
    for key in User=quintara-server NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes \
        PrivateTmp=yes StateDirectory=quintara-server; do
        expect "unit: $key" grep -qx "$key" "$unit"
    done
    # The unit as systemd reads it, pointed at the unpacked program: any complaint fails.
    sed "s|/usr/sbin/quintara-server|$sroot/usr/sbin/quintara-server|" "$unit" \
        >"$work/quintara-server.service"
    verify=$(systemd-analyze verify --man=no "$work/quintara-server.service" 2>&1)
    [ -z "$verify" ] || sed 's/^/  /' <<<"$verify"
    expect "unit: systemd-analyze verify has no complaint" [ -z "$verify" ]
    expect "settings.json is a JSON object" \
        cmake -DFILE="$sroot/etc/quintara-server/settings.json" -P "$(dirname "$0")/json_object.cmake"
    sprogram="$sroot/usr/sbin/quintara-server"
    expect "server's manual page: every option of --help" \
        documents_options "$sprogram" "$sroot/usr/share/man/man8/quintara-server.8.gz"
    expect "unpacked server: --version names $version" \
        grep -qF "$version" <<<"$(timeout 20 "$sprogram" --version)"

    # The server picks its port and tells it.
    mkdir -p "$work/server-data"
    rm -f "$work/server-port"
    "$sprogram" --listen "127.0.0.1:0" --port-file "$work/server-port" \
        --db "sqlite:$work/server-data/quintara.db" \
        --settings "$sroot/etc/quintara-server/settings.json" \
        --cards "$sroot/usr/share/quintara-server/card.plist" >"$work/server.log" 2>&1 &
    server_pid=$!
    port=
    healthy=no
    for _ in $(seq 100); do
        [ -n "$port" ] || port=$(cat "$work/server-port" 2>/dev/null || true)
        if [ -n "$port" ]; then
            status=$(
                exec 3<>"/dev/tcp/127.0.0.1/$port" || exit
                printf 'GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
                timeout 5 head -n1 <&3
            ) 2>/dev/null
            case $status in "HTTP/1.1 200"*) healthy=yes; break ;; esac
        fi
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.2
    done
    if [ $healthy = yes ]; then ok "unpacked server answers /healthz on 127.0.0.1:$port"; else
        sed 's/^/  /' "$work/server.log"
        fail "unpacked server answers /healthz on 127.0.0.1:$port"
    fi
    kill -TERM "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "All package checks passed."
