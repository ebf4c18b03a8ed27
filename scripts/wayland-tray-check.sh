#!/usr/bin/env bash
# Runs the tray program in a Wayland session and looks at where its panel opens: a headless
# Weston with XWayland, a private D-Bus session with its own Secret Service and a tray watcher,
# and the program in a throw-away home against the loopback sample server. The item is activated
# at a point near the top-right corner, as a tray host there would, and the compositor's own
# screenshot shows where the panel went. Three runs:
#
#   xwayland  a Wayland session with XWayland: the program must run on xcb and open the panel
#             inside the screen under the point;
#   native    the same session without XWayland (DISPLAY unset): it must run on Wayland;
#   setting   XWayland there, but preferNativeWayland set: it must run on Wayland.
#
# In every run the item must register and the panel open inside the screen; the script exits
# non-zero otherwise.
#
#   scripts/wayland-tray-check.sh [BUILD_DIR] [OUTPUT_DIR]   (defaults: build, a temporary folder)
#
# Writes <run>.png (the compositor's screen) for each run into OUTPUT_DIR and prints, per run,
# the platform plugin the program loaded and the panel's rectangle on the screen.
# Needs: weston xwayland qt6-wayland x11-utils imagemagick dbus gnome-keyring (Debian packages).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")

if [[ -z "${TARVENIX_WAYLAND_SESSION:-}" ]]; then
    for tool in weston Xwayland weston-screenshooter xwininfo convert dbus-run-session gdbus; do
        command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
    done
    for program in tarvenix tests/tarvenix_sample_server tests/tarvenix_tray_watcher; do
        [[ -x "$build/$program" ]] || { echo "$0: build $program in $build first" >&2; exit 2; }
    done
    work=$(mktemp -d)
    output=$(realpath -m "${2:-$work/out}")
    trap 'if [[ -n "${TARVENIX_WAYLAND_KEEP:-}" ]]; then echo "kept $work" >&2; else rm -rf "$work"; fi' EXIT
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run"
    export NO_AT_BRIDGE=1
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$output" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY DISPLAY SESSION_MANAGER QT_QPA_PLATFORM XDG_SESSION_TYPE
    unset DBUS_SESSION_BUS_ADDRESS
    TARVENIX_WAYLAND_SESSION="$work" dbus-run-session -- \
        scripts/with-secret-service.sh "$0" "$build" "$output"
    exit
fi

work=$TARVENIX_WAYLAND_SESSION
output=$2
# shellcheck source=lib/session-helpers.sh
source scripts/lib/session-helpers.sh

# XWayland's socket folder; Weston does not make it.
[[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix
width=1280 height=800
socket="wayland-tarvenix-$$"
# --debug opens the screenshot protocol to clients.
weston --backend=headless-backend.so --use-pixman --width=$width --height=$height --xwayland \
    --socket="$socket" --idle-time=0 --debug --log="$work/weston.log" >"$work/weston.out" 2>&1 &
pids+=($!)
wait_for 100 grep -q "xserver listening on display" "$work/weston.log" ||
    { echo "$0: Weston did not start" >&2; cat "$work/weston.log" >&2; exit 1; }
xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | tail -1)
export WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland
wait_for 100 test -S "$XDG_RUNTIME_DIR/$socket"
# The desktop shell's own panel and background, drawn before anything is measured.
sleep 1

"$build/tests/tarvenix_tray_watcher" >"$work/watcher.log" 2>&1 &
pids+=($!)
owned() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}
wait_for 50 owned org.kde.StatusNotifierWatcher ||
    { echo "$0: the tray watcher did not start" >&2; cat "$work/watcher.log" >&2; exit 1; }

coproc server { "$build/tests/tarvenix_sample_server" --home "$HOME"; }
pids+=("$server_PID")
read -r _ host <&"${server[0]}"
read -r _ ca <&"${server[0]}"

# The compositor's picture of its whole screen, into $1.
screenshot() {
    local before
    mkdir -p "$work/shots"
    before=$(ls "$work/shots" | wc -l)
    (cd "$work/shots" && weston-screenshooter)
    wait_for 50 test "$(ls "$work/shots" | wc -l)" -gt "$before"
    mv "$work/shots/$(ls -t "$work/shots" | head -1)" "$1"
}

# The rectangle (x y width height) where two pictures differ, the desktop shell's clock hidden.
changed_area() {
    local hide=(-fill black -draw "rectangle 1000,0 $width,31")
    convert "$1" "${hide[@]}" "$2" "${hide[@]}" -compose difference -composite \
        -colorspace gray -threshold 8% -format '%@' info: |
        sed -n 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/p'
}

# Activation point: the top-right corner, where a tray item sits on the top bar.
click_x=$((width - 10)) click_y=5
failures=0

run() {
    local name=$1 display=$2 prefer=$3
    mkdir -p "$XDG_CONFIG_HOME/tarvenix"
    cat >"$XDG_CONFIG_HOME/tarvenix/settings.json" <<JSON
{"hasShownWelcome": true, "caBundle": "$ca", "preferNativeWayland": $prefer,
 "claudeUsageHost": "$host", "claudeTokenHost": "$host",
 "codexUsageHost": "$host", "codexTokenHost": "$host"}
JSON
    if [[ -n "$display" ]]; then export DISPLAY=$display; else unset DISPLAY; fi
    : >"$work/watcher.log"
    "$build/tarvenix" >"$work/tarvenix-$name.log" 2>&1 &
    local app=$!
    pids+=("$app")
    local item="org.kde.StatusNotifierItem-$app-1"
    wait_for 150 grep -q "item $item" "$work/watcher.log" ||
        { echo "$name: the item never registered" >&2; cat "$work/tarvenix-$name.log" >&2; return 1; }
    local label="gdbus call --session --dest $item --object-path /StatusNotifierItem \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem XAyatanaLabel"
    wait_for 150 bash -c "$label | grep -q 'C [0-9]*% · X [0-9]*%'" ||
        { echo "$name: the label never showed both services" >&2; return 1; }
    local plugin
    plugin=$(grep -o 'platforms/libq[a-z-]*' "/proc/$app/maps" | sort -u | sed 's|.*/libq||' | paste -sd, -)

    gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
        --method org.kde.StatusNotifierItem.Activate "$click_x" "$click_y" >/dev/null
    sleep 1.5
    screenshot "$output/$name.png"
    local area
    area=$(changed_area "$work/desktop.png" "$output/$name.png")
    local x11=""
    if [[ -n "$display" ]]; then
        x11=$(xwininfo -display "$display" -root -tree 2>/dev/null | grep '"Tarvenix"' |
            sed -n 's/.* \([0-9]*\)x\([0-9]*\)+[-0-9]*+[-0-9]*  +\([-0-9]*\)+\([-0-9]*\)$/\3 \4 \1 \2/p' | head -1)
    fi
    echo "$name: plugin ${plugin:-?}; activated at $click_x,$click_y; panel on screen at ${area:-nowhere}${x11:+ (X window $x11)}"
    # A second activation closes the panel, so the next run starts from the bare desktop.
    gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
        --method org.kde.StatusNotifierItem.Activate "$click_x" "$click_y" >/dev/null
    sleep 0.5
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    REPLY_PLUGIN=$plugin REPLY_AREA=$area
}

inside_the_screen() {
    local x y w h
    read -r x y w h <<<"$1"
    [[ -n "${h:-}" ]] && ((x >= 0 && y >= 0 && x + w <= width && y + h <= height))
}

# The activation point within a few pixels of the panel's rectangle.
near_the_point() {
    local x y w h slack=4
    read -r x y w h <<<"$1"
    ((click_x >= x - slack && click_x < x + w + slack && click_y >= y - slack && click_y < y + h + slack))
}

# Runs $1 and checks that it loaded the plugin $2 and showed its panel inside the screen, under
# the activation point when $3 is "under".
check() {
    local name=$1 plugin=$2 where=$3
    shift 3
    REPLY_PLUGIN="" REPLY_AREA=""
    if ! run "$name" "$@"; then
        failures=$((failures + 1))
    elif [[ ",$REPLY_PLUGIN," != *",$plugin,"* ]] || ! inside_the_screen "$REPLY_AREA" ||
        { [[ $where == under ]] && ! near_the_point "$REPLY_AREA"; }; then
        echo "$name: FAILED: expected the $plugin plugin and the panel inside the screen${where:+, $where $click_x,$click_y}" >&2
        failures=$((failures + 1))
    fi
}

screenshot "$work/desktop.png"
check xwayland xcb under "$xdisplay" false
# Weston places a new window itself: where it lands is reported, not checked.
check native wayland-generic "" "" false
check setting wayland-generic "" "$xdisplay" true
echo "pictures in $output"
exit $((failures > 0))
