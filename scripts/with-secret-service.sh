#!/usr/bin/env bash
# Runs a command beside a Secret Service of its own: an unlocked gnome-keyring-daemon whose
# keyrings live in a throw-away folder, on the D-Bus session this script is started in.
# Meant to run inside a private session:  dbus-run-session -- scripts/with-secret-service.sh CMD...
# The command sees TARVENIX_TEST_SECRET_SERVICE=1; tests that write to the keyring wait for it, so
# they never touch a real user's keyring. Exits with the command's status.
set -euo pipefail

if [[ $# -eq 0 ]]; then
    echo "usage: dbus-run-session -- $0 COMMAND [ARGS...]" >&2
    exit 2
fi
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    echo "$0: no D-Bus session; run me inside dbus-run-session" >&2
    exit 2
fi

bus() {
    gdbus call --session --timeout 5 "$@"
}
secrets_owned() {
    bus --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets | grep -q true
}

# A Secret Service already on this bus is somebody's real keyring: leave it alone.
if secrets_owned; then
    echo "$0: this session already has a Secret Service; run me inside dbus-run-session" >&2
    exit 2
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/tarvenix-keyring.XXXXXX")
daemon=""
cleanup() {
    if [[ -n "$daemon" ]]; then
        kill "$daemon" 2>/dev/null || true
        wait "$daemon" 2>/dev/null || true
    fi
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/data" "$root/config" "$root/run"
chmod 700 "$root/run"
keyring_env=(HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config"
             XDG_RUNTIME_DIR="$root/run")

# Should the bus ever start a keyring daemon by itself, it starts one in the throw-away folder.
dbus-update-activation-environment "${keyring_env[@]}"

# The login keyring is created on first start with the password read from stdin, and unlocked.
# It guards nothing but this folder, so a random one is enough.
password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
printf '%s' "$password" |
    env "${keyring_env[@]}" gnome-keyring-daemon --foreground --unlock --components=secrets \
        >"$root/daemon.out" 2>"$root/daemon.err" &
daemon=$!
unset password

for _ in $(seq 100); do
    secrets_owned && break
    kill -0 "$daemon" 2>/dev/null || break
    sleep 0.1
done
if ! secrets_owned; then
    echo "$0: gnome-keyring-daemon did not come up:" >&2
    cat "$root/daemon.err" >&2
    exit 1
fi

# New items go to the default collection; make sure the alias names the login keyring.
service=(--dest org.freedesktop.secrets --object-path /org/freedesktop/secrets)
if bus "${service[@]}" --method org.freedesktop.Secret.Service.ReadAlias default |
    grep -q "'/'"; then
    bus "${service[@]}" --method org.freedesktop.Secret.Service.SetAlias default \
        /org/freedesktop/secrets/collection/login >/dev/null
fi

status=0
TARVENIX_TEST_SECRET_SERVICE=1 "$@" || status=$?
exit "$status"
