# Sourced by the test scripts that drive a program on an X display.
# Waits up to $1 tenths of a second for the command after it to succeed.
waitFor() {
    local tenths=$1
    shift
    for ((i = 0; i < tenths; i++)); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

# True while a program called $2 runs below process $1 (a child of it, or a child's child): the encoders a
# test's own application started. Another program's process of that name is none of the test's business.
runsBelow() {
    local root=$1 name=$2 pid parent
    for pid in $(pgrep -x "$name"); do
        parent=$pid
        while [ -n "$parent" ] && [ "$parent" -gt 1 ]; do
            parent=$(ps -o ppid= -p "$parent" 2>/dev/null | tr -d ' ')
            [ "$parent" = "$root" ] && return 0
        done
    done
    return 1
}

# The ids of running programs called $2, $3, ... whose environment names $1 as HOME: what was started on
# behalf of a test that gave its program a home folder of its own.
startedFor() {
    local home=$1 pid name
    shift
    for name in "$@"; do
        for pid in $(pgrep -x "$name"); do
            { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "HOME=$home" && echo "$pid"
        done
    done
    return 0
}

# A window's size as WIDTHxHEIGHT.
windowSize() { xdotool getwindowgeometry "$1" | awk '/Geometry/ {print $2}'; }

# Finds the main window (visible, named Vantorel, 719x511) and sets mainId; with a process id, only that
# process's window counts.
mainId=""
findMain() {
    local id
    for id in $(xdotool search --onlyvisible ${1:+--pid "$1"} --name '^Vantorel$' 2>/dev/null); do
        if [ "$(windowSize "$id")" = "719x511" ]; then mainId=$id; return 0; fi
    done
    return 1
}
