# Sourced by the wrappers that run a test program beside a keyring of its own.

# A private home, runtime and temporary folder below $1, and nothing of the user's session.
casa_aislada() {
    local casa=$1
    mkdir -p "$casa/home" "$casa/run" "$casa/tmp"
    chmod 700 "$casa/run"
    export HOME="$casa/home" XDG_RUNTIME_DIR="$casa/run" TMPDIR="$casa/tmp" TEMP="$casa/tmp" \
        TMP="$casa/tmp"
    unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME DISPLAY WAYLAND_DISPLAY
}

# Starts gnome-keyring in this D-Bus session, its login keyring opened with the password read on
# standard input. It returns once the keyring answers on the bus, so that no call of the program
# has D-Bus start a second, locked daemon.
abrir_llavero() {
    gnome-keyring-daemon --unlock --components=secrets --daemonize > /dev/null
    for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2> /dev/null |
            grep -q "boolean true" && return
        sleep 0.1
    done
}
