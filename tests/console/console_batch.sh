#!/usr/bin/env bash
# `vantorel --convert` as a user runs it from a terminal or a script, with no display at all: one case per
# run, each in a private copy of the application folder with its own home, clips and output folder.
# Usage: console_batch.sh <application folder> <case>
#   cases: options, whole, log, profile, broken, interrupt, sigterm, stubborn, json, tworuns, killed, streams, nodisplay,
#          deep, refusals, lostprofile
set -euo pipefail
appSource=$1
case=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/../support/wait_for.sh"

work=$(mktemp -d)
started=()
cleanup() {
    # Only what this script started is ended.
    for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
cp -R "$appSource" "$work/app"
rm -rf "$work/app/Config" "$work/app/log.txt"
mkdir -p "$work/app/Config" "$work/home" "$work/clips" "$work/out"
export HOME="$work/home"
unset DISPLAY WAYLAND_DISPLAY
vantorel="$work/app/vantorel"
log="$work/app/log.txt"

clip() { # name seconds [size]
    ffmpeg -v error -f lavfi -i "testsrc=size=${3:-160x120}:rate=25:duration=$2" -f lavfi -i "sine=duration=$2" \
        -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$work/clips/$1"
}
# A clip long enough that its conversion is still under way when the test steps in: ten seconds made once,
# then joined ninety times without encoding again.
longclip() {
    clip piece.mp4 10 640x480
    for _ in $(seq 90); do echo "file '$work/clips/piece.mp4'"; done >"$work/pieces.txt"
    ffmpeg -v error -f concat -safe 0 -i "$work/pieces.txt" -c copy "$work/clips/$1"
    rm "$work/clips/piece.mp4"
}
probe() { ffprobe -v error -show_entries "$2" -of csv=p=0 "$1" | head -1; }
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
near() { awk -v d="$1" -v w="$2" 'BEGIN { exit !(d > w - 0.6 && d < w + 0.6) }'; }
run() { # expected-status expected-stderr-line args...
    local status=$1 line=$2
    shift 2
    local got=0
    (cd "$work/clips" && "$vantorel" "$@") >"$work/stdout" 2>"$work/stderr" || got=$?
    [ "$got" -eq "$status" ] || fail "vantorel $* exited $got, not $status: $(cat "$work/stderr")"
    grep -qxF -- "$line" "$work/stderr" || fail "vantorel $* did not say '$line' but: $(cat "$work/stderr")"
}
outputs() { find "$work/out" -type f | sort; }
# As run(), but as the unprivileged user nobody, with a home of its own: root passes every permission check.
asNobody() { # expected-status expected-stderr-line args...
    local status=$1 line=$2
    shift 2
    chmod 755 "$work" "$work/clips"
    mkdir -p "$work/nobody" && chown 65534:65534 "$work/nobody"
    local got=0
    (cd "$work/clips" && setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$work/nobody" \
        PATH=/usr/bin:/bin "$vantorel" "$@") 2>"$work/stderr" || got=$?
    [ "$got" -eq "$status" ] || fail "as nobody, vantorel $* exited $got, not $status: $(cat "$work/stderr")"
    grep -qxF -- "$line" "$work/stderr" || fail "as nobody, vantorel $* did not say '$line' but: $(cat "$work/stderr")"
}

case $case in
options)
    clip a.mp4 3
    usage() { run 2 "vantorel: $1 (see vantorel --help)" "${@:2}"; }
    usage "--type must be rm or mp3, not 'ogg'" --convert --type ogg --output "$work/out" a.mp4
    usage "--quality 'High' is neither a quality (Low, Acceptable, Normal, Excellent, Superb) nor a saved profile" \
        --convert --quality High --output "$work/out" a.mp4
    usage "unknown option '--fast'" --convert --fast --output "$work/out" a.mp4
    usage "--convert needs at least one file" --convert --output "$work/out"
    usage "--from takes HH:MM:SS or whole seconds, not '1:2'" --convert --from 1:2 --output "$work/out" a.mp4
    usage "--to (00:00:01) must come after --from (00:00:02)" --convert --from 2 --to 1 --output "$work/out" a.mp4
    usage "--output needs a value" --convert a.mp4 --output
    usage "--json works only with --convert" --json a.mp4
    [ -z "$(outputs)" ] || fail "a usage error converted something: $(outputs)"
    [ ! -e "$log" ] || ! grep -q 'parameter: ' "$log" || fail "a usage error reached the encoder"
    touch "$work/file"
    run 2 "vantorel: --output cannot be made a folder: $work/file/sub" --convert --output "$work/file/sub" a.mp4

    [ "$("$vantorel" --version)" = "vantorel 1.0.0" ] || fail "--version says $("$vantorel" --version)"
    (cd "$work/clips" && "$vantorel" --help) | grep -q -- "--convert" || fail "--help names no --convert"

    run 1 "vantorel: $work/clips/missing.mp4: failed: no such file" --convert --output "$work/out" missing.mp4
    run 1 "vantorel: $work/clips/a.mp4: failed: --from 00:00:10 is at or past the end of the file (00:00:03)" \
        --convert --from 10 --output "$work/out" a.mp4
    cp "$work/clips/a.mp4" "$work/clips/a.mkv"
    run 1 "vantorel: $work/clips/a.mkv: failed: not a kind of file Vantorel converts (.mkv)" --convert --output "$work/out" a.mkv
    [ -z "$(outputs)" ] || fail "a refused file left an output: $(outputs)"

    # An output folder the user may not write to is refused before anything starts (root may write
    # anywhere: the case runs as nobody).
    if [ "$(id -u)" -eq 0 ]; then
        mkdir -m 555 "$work/locked"
        asNobody 2 "vantorel: --output is a folder you may not write to: $work/locked" \
            --convert --output "$work/locked" a.mp4
    fi

    # Good: a relative output folder made on the way, MP3 at "Superb Quality", cut to its first two seconds.
    run 0 "vantorel: 1 converted, 0 failed" --convert --type mp3 --quality superb --to 2 --output ../out/mp3 a.mp4
    out="$work/out/mp3/a.mp3"
    [ "$(probe "$out" stream=codec_name)" = mp3 ] || fail "$out is no MP3"
    [ "$(probe "$out" stream=sample_rate)" = 48000 ] || fail "$out is not at Superb's 48000 Hz"
    near "$(duration "$out")" 2 || fail "$out lasts $(duration "$out") s, not 2"
    grep -q "vantorel: $work/clips/a.mp4 -> $out: converted in " "$work/stderr" || fail "no converted line"
    [ ! -s "$work/stdout" ] || fail "without --json nothing goes to standard output"
    ;;
whole)
    # A file converted whole reaches its last frame, whatever the fraction of a second it ends on; a cut's
    # end keeps its whole second. MP3s, each within a few of its 26 ms frames of the length asked for.
    ffmpegClip() { # name seconds
        ffmpeg -nostdin -v error -f lavfi -i "testsrc=size=160x120:rate=25" -f lavfi -i sine -t "$2" \
            -c:v mpeg4 -c:a pcm_s16le "$work/clips/$1"
    }
    close() { awk -v d="$1" -v w="$2" 'BEGIN { exit !(d > w - 0.12 && d < w + 0.12) }'; }
    while read -r name seconds options expected; do
        ffmpegClip "$name" "$seconds"
        [ "$options" != - ] || options=
        rm -rf "$work/out"
        # shellcheck disable=SC2086 # the options are words of their own
        run 0 "vantorel: 1 converted, 0 failed" --convert --type mp3 $options --output "$work/out" "$name" </dev/null
        out="$work/out/${name%.*}.mp3"
        close "$(duration "$out")" "$expected" ||
            fail "$name ($seconds s, ${options:-untrimmed}) gave $(duration "$out") s, not $expected"
        echo "$name ($seconds s, ${options:-untrimmed}): $(duration "$out") s"
    done <<CASES
fraction.avi 10.92 - 10.92
short.avi 1.96 - 1.96
whole.avi 3 - 3
to.avi 3.48 --to=2 2
from.avi 3.48 --from=1 2.48
end.avi 2.52 --to=2 2.52
CASES
    ;;
log)
    # A log that cannot be written stops nothing: its true reason comes first, once, and the file converts.
    clip a.mp4 2
    said() { # the warning for the log at $1, with its reason $2, once and before the summary
        local line="vantorel: warning: the log cannot be written: $1: $2; files are converted without it"
        [ "$(grep -cxF -- "$line" "$work/stderr")" -eq 1 ] || fail "not said once: '$line' but: $(cat "$work/stderr")"
        [ "$(grep -nxF -- "$line" "$work/stderr" | cut -d: -f1)" -lt \
            "$(grep -nx 'vantorel: 1 converted, 0 failed' "$work/stderr" | cut -d: -f1)" ] ||
            fail "the warning came after the summary"
    }
    # A pipe in its place, with nobody reading it: no wait, and nothing written into it.
    mkfifo "$log"
    (cd "$work/clips" && timeout 60 "$vantorel" --convert --output "$work/out" a.mp4) 2>"$work/stderr" ||
        fail "with a pipe for its log, vantorel exited $? (124: it hung): $(cat "$work/stderr")"
    said "$log" "it is not a regular file"
    [ -p "$log" ] || fail "the pipe was replaced"
    [ -f "$work/out/a.rm" ] || fail "nothing was converted"
    # A link in its place: its target is left alone.
    rm "$log"
    echo "someone else's file" >"$work/target"
    ln -s "$work/target" "$log"
    run 0 "vantorel: 1 converted, 0 failed" --convert --output "$work/out" a.mp4
    said "$log" "it is a symbolic link, which the log is never written through"
    [ "$(cat "$work/target")" = "someone else's file" ] || fail "the log was written through the link"
    rm "$log"
    # An installed copy run by a user whose home cannot take the state folder: the log's folder cannot be
    # made (root may write anywhere: the case runs as nobody).
    if [ "$(id -u)" -eq 0 ]; then
        mkdir -m 555 "$work/readonly-home"
        chmod 755 "$work" "$work/clips"
        mkdir -m 777 "$work/out-nobody"
        got=0
        (cd "$work/clips" && setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$work/readonly-home" \
            PATH=/usr/bin:/bin "$vantorel" --convert --type mp3 --output "$work/out-nobody" a.mp4) 2>"$work/stderr" || got=$?
        [ "$got" -eq 0 ] || fail "as nobody with a read-only home, vantorel exited $got: $(cat "$work/stderr")"
        said "$work/readonly-home/.local/state/vantorel/log.txt" "its folder cannot be made: Permission denied"
        [ -f "$work/out-nobody/a.mp3" ] || fail "as nobody with a read-only home, nothing was converted: $(cat "$work/stderr")"
    fi
    ;;
profile)
    # A profile saved in the window: 160x112 at 15 frames, audio at 32000 Hz.
    clip a.mp4 2 320x240
    printf '\r\n[Tiny clip]\r\nTiny clip=0|1|0|0|0|1\r\n' >"$work/app/Config/UserProfileInfo.ini"
    run 0 "vantorel: 1 converted, 0 failed" --convert --quality "Tiny clip" --output "$work/out" a.mp4
    [ "$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 "$work/out/a.rm")" = "160,112" ] ||
        fail "the profile's video size was not used"
    [ "$(ffprobe -v error -select_streams a -show_entries stream=sample_rate -of csv=p=0 "$work/out/a.rm")" = 32000 ] ||
        fail "the profile's sample rate was not used"
    grep -q "parameter: .* -s 160x112 -r 15 .* -ar 32000 -ss 00:00:00 -t 2 \"$work/out/a.rm\"" "$log" ||
        fail "the log holds no command line with the profile's choices"
    ;;
broken)
    clip one.mp4 2
    clip three.mp4 2
    head -c 20000 /dev/urandom >"$work/clips/two.mp4"
    run 1 "vantorel: 2 converted, 1 failed" --convert --output "$work/out" one.mp4 two.mp4 three.mp4
    grep -q "^vantorel: $work/clips/two.mp4: failed: ." "$work/stderr" || fail "no reason for two.mp4"
    for name in one three; do
        out="$work/out/$name.rm"
        [ "$(ffprobe -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 "$out")" = rv20 ] ||
            fail "$out carries no RealVideo 2"
        near "$(duration "$out")" 2 || fail "$out lasts $(duration "$out") s"
        grep -q "parameter: $work/app/evc -y -i \"$work/clips/$name.mp4\" -vcodec rv20 .* -ss 00:00:00 -t 2 \"$out\"" "$log" ||
            fail "the log holds no command line for $name.mp4"
    done
    [ "$(grep -c "Output directory $work/out/" "$log")" -ge 2 ] || fail "no output directory lines"
    [ "$(outputs | wc -l)" -eq 2 ] || fail "not exactly two outputs: $(outputs)"
    ;;
interrupt | sigterm)
    longclip long.mp4
    clip next.mp4 2
    setsid "$vantorel" --convert --output "$work/out" "$work/clips/long.mp4" "$work/clips/next.mp4" \
        >"$work/stdout" 2>"$work/stderr" &
    app=$!
    started+=("$app")
    encoder=""
    findEncoder() { encoder=$(pgrep -P "$app" -x evc) && [ -n "$encoder" ]; }
    waitFor 300 findEncoder || fail "no encoder started: $(cat "$work/stderr")"
    sleep 1
    if [ "$case" = interrupt ]; then
        kill -INT -- "-$app" # Ctrl+C on a terminal reaches the whole foreground group
    else
        kill -TERM "$app"
    fi
    status=0
    wait "$app" || status=$?
    [ "$status" -eq 130 ] || fail "exited $status, not 130: $(cat "$work/stderr")"
    ! kill -0 "$encoder" 2>/dev/null || fail "the encoder $encoder still runs"
    grep -qxF "vantorel: $work/clips/long.mp4: stopped" "$work/stderr" || fail "no stopped line: $(cat "$work/stderr")"
    grep -qxF "vantorel: $work/clips/next.mp4: not reached" "$work/stderr" || fail "no not-reached line"
    grep -qxF "vantorel: 0 converted, 0 failed, 1 stopped, 1 not reached" "$work/stderr" || fail "no summary"
    [ -z "$(find "$work/out" -mindepth 1)" ] || fail "something was left in the output folder: $(find "$work/out")"
    ;;
stubborn)
    # An encoder that will not end when asked: the first Ctrl+C asks, the second ends it at once.
    clip a.mp4 2
    clip b.mp4 2
    printf '#!/bin/sh\ntrap "" TERM INT HUP\necho "evc: busy"\nwhile :; do sleep 1; done\n' >"$work/app/evc"
    chmod 755 "$work/app/evc"
    setsid "$vantorel" --convert --output "$work/out" "$work/clips/a.mp4" "$work/clips/b.mp4" \
        >"$work/stdout" 2>"$work/stderr" &
    app=$!
    started+=("$app")
    encoder=""
    findEncoder() { encoder=$(pgrep -P "$app" -f "$work/app/evc") && [ -n "$encoder" ]; }
    waitFor 300 findEncoder || fail "no encoder started: $(cat "$work/stderr")"
    started+=("$encoder")
    kill -INT "$app"
    sleep 1
    kill -0 "$encoder" 2>/dev/null || fail "the stubborn encoder ended on the first request"
    kill -INT "$app"
    status=0
    wait "$app" || status=$?
    [ "$status" -eq 130 ] || fail "exited $status, not 130: $(cat "$work/stderr")"
    waitFor 50 bash -c "! kill -0 $encoder 2>/dev/null" || fail "the encoder $encoder still runs"
    grep -qxF "vantorel: $work/clips/b.mp4: not reached" "$work/stderr" || fail "no not-reached line"
    [ -z "$(find "$work/out" -mindepth 1)" ] || fail "something was left in the output folder: $(find "$work/out")"
    ;;
json)
    clip a.mp4 2
    run 1 "vantorel: 1 converted, 1 failed" --convert --json --type mp3 --output "$work/out" a.mp4 gone.avi
    python3 - "$work/stdout" "$work" <<'PY'
import json, sys
lines = open(sys.argv[1]).read().splitlines()
work = sys.argv[2]
assert len(lines) == 2, lines
objects = [json.loads(line) for line in lines]
by_source = {o["source"]: o for o in objects}
a = by_source[work + "/clips/a.mp4"]
assert a["outcome"] == "converted" and a["output"] == work + "/out/a.mp3" and a["reason"] == "", a
assert isinstance(a["seconds"], (int, float)) and a["seconds"] > 0, a
gone = by_source[work + "/clips/gone.avi"]
assert gone["outcome"] == "failed" and gone["output"] == "" and gone["reason"] == "no such file", gone
assert gone["seconds"] == 0, gone
PY
    ;;
tworuns)
    # Two runs at once, each with its own file of the same name, into one folder: neither replaces the other's
    # output, also where the name leaves no room for a hold named after it beside it (241 bytes and more).
    long=$(printf 'y%.0s' $(seq 241))
    for named in "same rm 4" "$long mp3 2"; do
        read -r name type seconds <<<"$named"
        rm -rf "$work/clips/x" "$work/clips/y" "$work/out"/*
        mkdir -p "$work/clips/x" "$work/clips/y"
        clip "x/$name.mp4" "$seconds"
        clip "y/$name.mp4" "$seconds"
        "$vantorel" --convert --type "$type" --output "$work/out" "$work/clips/x/$name.mp4" 2>"$work/x.err" & first=$!
        "$vantorel" --convert --type "$type" --output "$work/out" "$work/clips/y/$name.mp4" 2>"$work/y.err" & second=$!
        started+=("$first" "$second")
        wait "$first" || fail "the first run failed: $(cat "$work/x.err")"
        wait "$second" || fail "the second run failed: $(cat "$work/y.err")"
        [ "$(outputs | tr '\n' ' ')" = "$work/out/$name.$type $work/out/${name}_1.$type " ] ||
            fail "outputs of two runs for ${#name}-byte names: $(outputs)"
        for out in $(outputs); do near "$(duration "$out")" "$seconds" || fail "$out lasts $(duration "$out") s"; done
        [ -z "$(find "$work/out" -name '*.vantorel-hold')" ] || fail "a hold was left: $(ls -A "$work/out")"
    done
    ;;
killed)
    # The program killed without a chance to tidy up: its encoder does not go on alone, running or stopped
    # (a stopped one would keep a request to end pending for ever), and nothing keeps the next run from the
    # output's plain name.
    longclip long.mp4
    for stopFirst in no yes; do
        setsid "$vantorel" --convert --output "$work/out" "$work/clips/long.mp4" >"$work/stdout" 2>"$work/stderr" &
        app=$!
        started+=("$app")
        encoder=""
        findEncoder() { encoder=$(pgrep -P "$app" -x evc) && [ -n "$encoder" ]; }
        waitFor 300 findEncoder || fail "no encoder started: $(cat "$work/stderr")"
        started+=("$encoder")
        sleep 1
        [ $stopFirst = no ] || kill -STOP "$encoder"
        kill -KILL "$app"
        wait "$app" || true
        waitFor 600 bash -c "! kill -0 $encoder 2>/dev/null" ||
            fail "the encoder $encoder outlived its program (stopped first: $stopFirst)"
        [ -z "$(find "$work/out" -name '*long*' ! -name '.long.rm.vantorel-hold')" ] ||
            fail "a killed run left an output: $(find "$work/out")"
    done
    mkdir "$work/clips/again"
    clip again/long.mp4 2
    run 0 "vantorel: 1 converted, 0 failed" --convert --output "$work/out" again/long.mp4
    [ "$(find "$work/out" -mindepth 1 | sort | tr '\n' ' ')" = "$work/out/long.rm " ] ||
        fail "the next run did not take the plain name alone: $(find "$work/out")"
    ;;
streams)
    # Standard streams closed: every file is converted, and the report of one is no stop request.
    clip a.mp4 1
    clip b.mp4 1
    clip c.mp4 1
    status=0
    (cd "$work/clips" && "$vantorel" --convert --output "$work/out" a.mp4 b.mp4 c.mp4 <&- >&- 2>&-) || status=$?
    [ "$status" -eq 0 ] || fail "with its streams closed it exited $status"
    [ "$(outputs | wc -l)" -eq 3 ] || fail "not three outputs: $(outputs)"
    # A report that cannot be written is a failure.
    status=0
    "$vantorel" --version >&- 2>/dev/null || status=$?
    [ "$status" -eq 1 ] || fail "--version into a closed output exited $status"
    status=0
    "$vantorel" --version >/dev/full 2>"$work/stderr" || status=$?
    [ "$status" -eq 1 ] || fail "--version into a full disk exited $status"
    grep -qxF "vantorel: the report could not be written to standard output" "$work/stderr" ||
        fail "no line about the lost report: $(cat "$work/stderr")"
    status=0
    (cd "$work/clips" && "$vantorel" --convert --json --output "$work/out/json" a.mp4 >/dev/full 2>/dev/null) ||
        status=$?
    [ "$status" -eq 1 ] || fail "--json into a full disk exited $status"
    ;;
nodisplay)
    # Without a display: one line saying what is wrong, exit 2, no core.
    clip a.mp4 1
    unset QT_QPA_PLATFORM XDG_SESSION_TYPE
    run 2 "vantorel: no display; use --convert to convert without one" a.mp4
    run 2 "vantorel: unknown option '--conver' (see vantorel --help)" --conver a.mp4
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "more than one line: $(cat "$work/stderr")"
    ;;
deep)
    # A current folder deeper than the system's path limit, or one that has been removed: a relative name is
    # never handed on as it is (the encoder runs elsewhere and would find another file there, like the one
    # put beside it here).
    clip a.mp4 1
    cp "$work/clips/a.mp4" "$work/app/a.mp4"
    part=$(printf 'd%.0s' $(seq 200))
    (cd "$work/clips" && for _ in $(seq 22); do mkdir "$part" && cd "$part"; done && cp "$work/clips/a.mp4" . &&
        status=0 && { "$vantorel" --convert --output "$work/out" a.mp4 2>"$work/stderr" || status=$?; } &&
        echo "$status" >"$work/status")
    [ "$(cat "$work/status")" -eq 1 ] || fail "deep: exited $(cat "$work/status"): $(cat "$work/stderr")"
    grep -q "/$part/a.mp4: failed: its full path is longer than the system's limit\$" "$work/stderr" ||
        fail "deep: no refusal: $(cat "$work/stderr")"
    # A relative output folder there is a usage error, said as one.
    (cd "$work/clips" && for _ in $(seq 22); do cd "$part"; done &&
        status=0 && { "$vantorel" --convert --output out "$work/clips/a.mp4" 2>"$work/stderr" || status=$?; } &&
        echo "$status" >"$work/status")
    [ "$(cat "$work/status")" -eq 2 ] || fail "deep output: exited $(cat "$work/status"): $(cat "$work/stderr")"
    grep -q "^vantorel: --output is a path longer than the system's limit: /.*/$part/out\$" "$work/stderr" ||
        fail "deep output: no usage error: $(cat "$work/stderr")"
    mkdir "$work/clips/gone"
    (cd "$work/clips/gone" && rmdir "$work/clips/gone" && status=0 &&
        { "$vantorel" --convert --output "$work/out" a.mp4 2>"$work/stderr" || status=$?; } &&
        echo "$status" >"$work/status")
    [ "$(cat "$work/status")" -eq 1 ] || fail "removed: exited $(cat "$work/status"): $(cat "$work/stderr")"
    grep -qxF "vantorel: a.mp4: failed: is a relative name, and the current folder cannot be named (too long a path, or removed); give a full path" \
        "$work/stderr" || fail "removed: no refusal: $(cat "$work/stderr")"
    [ -z "$(outputs)" ] || fail "something was converted: $(outputs)"
    ;;
refusals)
    clip a.mp4 1
    clip b.mp4 1
    # An empty name is said to be one, and shown as the quotes that gave it.
    run 1 'vantorel: "": failed: is an empty name, which names no file' --convert --output "$work/out" ""
    [ -z "$(outputs)" ] || fail "an empty name converted something: $(outputs)"
    # A folder named like the output moves the output on, as a file of that name does.
    mkdir -p "$work/out/a.rm"
    run 0 "vantorel: 1 converted, 0 failed" --convert --output "$work/out" a.mp4
    [ -f "$work/out/a_1.rm" ] || fail "no a_1.rm beside the folder a.rm: $(find "$work/out")"
    # A rate the .rm file's audio cannot hold is said, not left silent.
    run 0 "vantorel: note: .rm files carry AC-3 audio, which has no rate below 32000 Hz: 22050 Hz is written as 32000 Hz" \
        --convert --quality low --output "$work/out/low" b.mp4
    [ "$(ffprobe -v error -select_streams a -show_entries stream=sample_rate -of csv=p=0 "$work/out/low/b.rm")" = 32000 ] ||
        fail "Low Quality's .rm is not at 32000 Hz"
    # A profile that does not hold six choices is refused, not read as whatever was chosen before.
    printf '\r\n[Short]\r\nShort=0|1|0\r\n' >"$work/app/Config/UserProfileInfo.ini"
    run 2 "vantorel: the profile 'Short' cannot be used: it does not hold six choices" \
        --convert --quality Short --output "$work/out" b.mp4
    # Every shape but six choices, read as the window's batch reads it (the widget test of the same values
    # fails the file with the same words).
    for stored in '' 0 '0|1' '0|1|3' '0|1|3|7' '0|1|3|7|0' '0|1|3|7|0|0|1'; do
        printf '\r\n[P]\r\nP=%s\r\n' "$stored" >"$work/app/Config/UserProfileInfo.ini"
        reason="it does not hold six choices"
        [ -n "$stored" ] || reason="it holds no choices"
        run 2 "vantorel: the profile 'P' cannot be used: $reason" --convert --quality P --output "$work/out" b.mp4
    done
    printf '\r\n[P]\r\nP=0|1|x|7|0|0\r\n' >"$work/app/Config/UserProfileInfo.ini"
    run 2 "vantorel: the profile 'P' cannot be used: 'x' is not a valid integer value" \
        --convert --quality P --output "$work/out" b.mp4
    # A file the user may not read is told as such (root reads anything: the case runs as nobody).
    if [ "$(id -u)" -eq 0 ]; then
        chmod 000 "$work/clips/b.mp4"
        asNobody 1 "vantorel: $work/clips/b.mp4: failed: permission denied" --convert --output "$work/nobody/out" b.mp4
    fi
    ;;
lostprofile)
    # The profile is gone by the time the second file's turn comes (the stand-in encoder of the first file
    # takes it away): that file fails with the reason, and the log names it as it names any failed file.
    clip a.mp4 1
    clip b.mp4 1
    printf '\r\n[P]\r\nP=0|1|0|0|0|1\r\n' >"$work/app/Config/UserProfileInfo.ini"
    printf '#!/bin/sh\nprintf "\\r\\n[Other]\\r\\nOther=0|1|0|0|0|1\\r\\n" >"%s"\n' \
        "$work/app/Config/UserProfileInfo.ini" >"$work/app/evc"
    chmod 755 "$work/app/evc"
    run 1 "vantorel: $work/clips/b.mp4: failed: the profile 'P' is no longer in the settings" \
        --convert --quality P --output "$work/out" a.mp4 b.mp4
    grep -q "|parameter: .*a\.mp4" "$log" || fail "the first file was not run: $(cat "$log")"
    tr -d '\r' <"$log" | grep -qxE "Osmerin Soft [^|]*\|Profile error\. ->$work/clips/b\.mp4: the profile 'P' is no longer in the settings" ||
        fail "no log line for the file the profile failed: $(cat "$log")"
    ;;
*) fail "no case $case" ;;
esac
echo "PASS: $case"
