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
