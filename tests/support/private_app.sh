# Sourced by the end-to-end scripts, after they have set $artefacts.
fail() {
    echo "FAIL: $*" >&2
    shot "failure" || true
    exit 1
}
shot() {
    import -window root "$artefacts/$1.png"
    echo "screenshot: $artefacts/$1.png"
}

# A private copy of the application folder, home folder and PATH in a new folder $work: the test writes
# nothing of the user's, starts without a list left by an earlier run, and the "open the output folder"
# step reaches a recorder ($work/opened.txt) instead of a file manager.
privateApp() {
    work=$(mktemp -d)
    cp -R "$1" "$work/app"
    rm -f "$work/app/log.txt" "$work"/app/sources-*
    rm -rf "$work/app/Config"
    mkdir -p "$work/app/Config" "$work/home" "$work/clips" "$work/fakebin"
    cat >"$work/fakebin/xdg-open" <<FAKE
#!/bin/sh
echo "\$@" >>"$work/opened.txt"
FAKE
    chmod +x "$work/fakebin/xdg-open"
    export HOME="$work/home" PATH="$work/fakebin:$PATH" XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$work/runtime"
}

# privateApp for a script that runs the program once: the artefact folder $artefacts made empty, and on exit
# the program ($appPid, when set) ended, its log kept with the artefacts and the private folder removed.
privateAppForRun() {
    rm -rf "$artefacts"
    mkdir -p "$artefacts"
    appPid=""
    trap 'endPrivateRun' EXIT
    privateApp "$1"
}
endPrivateRun() {
    if [ -n "$appPid" ] && kill -0 "$appPid" 2>/dev/null; then kill "$appPid" 2>/dev/null || true; fi
    cp -f "$work/app/log.txt" "$artefacts/log.txt" 2>/dev/null || true
    rm -rf "$work"
}
