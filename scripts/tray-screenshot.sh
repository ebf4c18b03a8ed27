#!/usr/bin/env bash
# Shows Tarvenix in a real tray and takes a picture of it: a virtual X display, a private D-Bus
# session with its own Secret Service, an XFCE panel with the indicator plugin and the
# application-indicator service, and the program in a throw-away home against the loopback
# sample server. Clicks the item, chooses "Límites" and writes the screenshot.
#
#   scripts/tray-screenshot.sh [BUILD_DIR] [OUTPUT_PNG]      (defaults: build docs/tray.png)
#
# Needs: xvfb xfce4-panel xfce4-indicator-plugin ayatana-indicator-application xdotool
#        x11-apps imagemagick dbus gnome-keyring (Debian packages). Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
output=$(realpath -m "${2:-docs/tray.png}")

if [[ -z "${TARVENIX_SCREENSHOT_SESSION:-}" ]]; then
    for tool in Xvfb xfce4-panel xdotool xwd convert dbus-run-session; do
        command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
    done
    [[ -x "$build/tarvenix" && -x "$build/tests/tarvenix_sample_server" ]] || {
        echo "$0: build tarvenix and tarvenix_sample_server in $build first" >&2
        exit 2
    }
    work=$(mktemp -d)
    trap 'if [[ -n "${TARVENIX_SCREENSHOT_KEEP:-}" ]]; then echo "kept $work" >&2; else rm -rf "$work"; fi' EXIT
    # Set before the bus starts: services it activates (the panel's settings store) inherit the
    # bus's environment, and must see the throw-away home rather than the user's.
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run"
    export NO_AT_BRIDGE=1 GTK_THEME=Adwaita
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY DISPLAY SESSION_MANAGER
    # Everything below runs in a bus of its own: nothing reaches the user's session.
    unset DBUS_SESSION_BUS_ADDRESS
    TARVENIX_SCREENSHOT_SESSION="$work" dbus-run-session -- \
        scripts/with-secret-service.sh "$0" "$build" "$output"
    exit
fi

work=$TARVENIX_SCREENSHOT_SESSION
# shellcheck source=lib/session-helpers.sh
source scripts/lib/session-helpers.sh

display=:$((RANDOM % 400 + 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
wait_for 50 xdpyinfo || wait_for 50 xdotool getdisplaygeometry

# One panel along the top: a spacer, then the indicators at the right end.
mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
cat >"$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="indicator"/>
  </property>
</channel>
XML

owned() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}
# Started here rather than by the bus, which would hand it the keyring's folders instead of ours.
xfconfd=$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.xfce.Xfconf.service)
"$xfconfd" >"$work/xfconfd.log" 2>&1 &
pids+=($!)
wait_for 50 owned org.xfce.Xfconf

/usr/libexec/ayatana-indicator-application/ayatana-indicator-application-service >"$work/indicators.log" 2>&1 &
pids+=($!)
xfce4-panel >"$work/panel.log" 2>&1 &
pids+=($!)
wait_for 100 owned org.kde.StatusNotifierWatcher ||
    { echo "$0: no StatusNotifierWatcher came up" >&2; cat "$work/indicators.log" >&2; exit 1; }
wait_for 100 xdotool search --onlyvisible --class xfce4-panel

# The sample answers, and the settings that send the program to them.
coproc server { "$build/tests/tarvenix_sample_server" --home "$HOME"; }
pids+=("$server_PID")
read -r _ host <&"${server[0]}"
read -r _ ca <&"${server[0]}"
mkdir -p "$XDG_CONFIG_HOME/tarvenix"
cat >"$XDG_CONFIG_HOME/tarvenix/settings.json" <<JSON
{"hasShownWelcome": true, "caBundle": "$ca",
 "claudeUsageHost": "$host", "claudeTokenHost": "$host",
 "codexUsageHost": "$host", "codexTokenHost": "$host"}
JSON

"$build/tarvenix" >"$work/tarvenix.log" 2>&1 &
app=$!
pids+=("$app")
item="org.kde.StatusNotifierItem-$app-1"
label() {
    gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem XAyatanaLabel
}
# Both services answered: the label has a percentage for each.
wait_for 150 bash -c "$(declare -f label); item=$item; label | grep -q 'C [0-9]*% · X [0-9]*%'" ||
    { echo "$0: the label never showed both services" >&2; label >&2 || true; cat "$work/tarvenix.log" >&2; exit 1; }
sleep 1

# The indicator sits at the right end of the panel; its click opens the item's menu, whose first
# entry, "Límites", opens the panel under the pointer. The pointer moves off the menu and just
# below the bar first: with no window manager here nothing keeps windows off the bar.
read -r width _ < <(xdotool getdisplaygeometry)
xdotool mousemove $((width - 60)) 14 click 1
sleep 1
xdotool mousemove $((width - 240)) 30
sleep 0.3
xdotool key Home Return
sleep 1.5

mkdir -p "$(dirname "$output")"
sleep "${TARVENIX_SCREENSHOT_PAUSE:-0}"
xwd -root -silent >"$work/screen.xwd"
# The bare root window is black; the desktop behind the panel gets a calmer colour.
convert "$work/screen.xwd" -crop 760x600+$((width - 760))+0 +repage \
    -fill '#5b6b7f' -draw 'color 0,599 floodfill' "$output"
echo "wrote $output"
