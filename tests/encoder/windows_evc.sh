#!/usr/bin/env bash
# evc.exe, the Windows build of the encoder, run under Wine in Xvfb the way the application runs it: its
# files read back with ffprobe, names in Chinese with blanks and "&" given with either slash, its own input
# never written over, a taken name left alone, a run stopped with Ctrl+C or killed outright leaving nothing
# under the output's name (and the next run sweeping what a killed one left), and the usage text, byte for
# byte, of the Linux evc when one is given.
#
# Usage: windows_evc.sh EVC_EXE [LINUX_EVC]
# Skips (exit 77) where Wine, Xvfb, ffmpeg or EVC_EXE is missing.
set -u

exe=${1:?usage: windows_evc.sh EVC_EXE [LINUX_EVC]}
linux_evc=${2:-}

skip() {
    echo "SKIP: $*"
    exit 77
}
[ -f "$exe" ] || skip "no Windows evc at $exe"
for tool in wine wineboot wineserver xvfb-run ffmpeg ffprobe md5sum; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
exe=$(realpath "$exe")

# One X server for the whole run: Wine's first start wants a display.
if [ -z "${EVC_WINE_UNDER_XVFB:-}" ]; then
    EVC_WINE_UNDER_XVFB=1 exec xvfb-run -a bash "$0" "$@"
fi

work=$(mktemp -d /tmp/evc-wine.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1 || skip "wineboot could not make a Wine prefix"

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# evc.exe with the given arguments in $work/media; standard output and error together in $work/said, as
# the application reads them. Sets $code.
evc() {
    (cd "$work/media" && timeout 120 wine "$exe" "$@" >"$work/said" 2>&1)
    code=$?
}

# The codec of every stream and the duration, as ffprobe reads them: "rv20 ac3 5.015000".
probe() {
    local streams duration
    streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$1" | tr '\n' ' ')
    duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$1")
    echo "$streams$duration"
}

# Whether the seconds $1 lie within 0.1 s of $2.
near() {
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a - b < 0.1 && b - a < 0.1) }'
}

# Waits until the output in $work/said shows a progress line: the run is writing.
wait_for_progress() {
    for _ in $(seq 1 600); do
        grep -q "frame=" "$work/said" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

mkdir -p "$work/media"
cd "$work/media" || exit 1
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=f=440:sample_rate=44100 \
    -t 5 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 clip.mp4 || exit 1
# Long enough to be stopped midway after another run has come and gone beside it.
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25 -t 300 -c:v libx264 -preset ultrafast \
    long.mp4 || exit 1

# The usage text: plain "\n" line ends, and the Linux evc's bytes exactly.
evc --help
[ "$code" = 0 ] || fail "--help exits $code"
cp "$work/said" "$work/help"
grep -q $'\r' "$work/help" && fail "the usage text has carriage returns"
head -c 11 "$work/help" | grep -q "^usage: evc" || fail "the usage text starts: $(head -1 "$work/help")"
if [ -n "$linux_evc" ]; then
    "$linux_evc" --help >"$work/help.linux" 2>&1
    cmp -s "$work/help" "$work/help.linux" || fail "the usage text differs from the Linux evc's"
fi

# Conversions into both containers; the files are what ffprobe reads, as long as the input.
while read -r output streams; do
    evc -y -i clip.mp4 "$output"
    got=$(probe "$output" 2>&1)
    echo "$output: exit $code, $got"
    [ "$code" = 0 ] || fail "$output: exit $code: $(tail -c 300 "$work/said")"
    [ "${got% *}" = "$streams" ] || fail "$output has the streams '${got% *}', not '$streams'"
    near "${got##* }" 5.0 || fail "$output lasts ${got##* } s, not 5 s"
    # The bytes as written: the C library's text mode would put "\r" before every "\n".
    grep -q $'converting\r' "$work/said" && fail "$output: the header's lines end in \\r\\n"
    grep -q $'\r\r' "$work/said" && fail "$output: a progress line ends in \\r\\r"
    grep -q $'time=[0-9.]*.*x\r' "$work/said" || fail "$output: no progress line ending in \\r"
done <<'EOF'
clip.rm rv20 ac3
clip.mp3 mp3
EOF

# Names outside any code page, with blanks and "&", written with backslashes and with slashes.
folder="文件 夹&x"
mkdir -p "$folder"
cp clip.mp4 "$folder/视频 片段&1.mp4"
evc -y -i "Z:${work//\//\\}\\media\\$folder\\视频 片段&1.mp4" "Z:${work//\//\\}\\media\\$folder\\输出 & 结果.rm"
got=$(probe "$folder/输出 & 结果.rm" 2>&1)
echo "backslashes: exit $code, $got"
if [ "$code" != 0 ] || ! near "${got##* }" 5.0; then fail "a Unicode name with backslashes: exit $code, $got"; fi
evc -y -i "$folder/视频 片段&1.mp4" "$folder/声音 & 音乐.mp3"
got=$(probe "$folder/声音 & 音乐.mp3" 2>&1)
echo "slashes: exit $code, $got"
if [ "$code" != 0 ] || ! near "${got##* }" 5.0; then fail "a Unicode name with slashes: exit $code, $got"; fi
grep -q "input:  $folder/视频 片段&1.mp4" "$work/said" || fail "the header does not name the input as given"

# A path past the 260 characters of Windows' plain form, and -y replacing a file there.
deep="$work/media/$(printf 'folder%02d/' $(seq 1 40))"
mkdir -p "$deep"
echo "old" >"$deep/deep.rm"
evc -y -i clip.mp4 -t 1 "Z:${deep//\//\\}deep.rm"
got=$(probe "$deep/deep.rm" 2>&1)
echo "a path of ${#deep} characters: exit $code, $got"
if [ "$code" != 0 ] || [ "${got% *}" != "rv20 ac3" ]; then
    fail "a long path: exit $code, $got: $(tail -c 300 "$work/said")"
fi
[ "$(ls -A "$deep")" = deep.rm ] || fail "a long path left $(ls -A "$deep")"

# Never over its own input, however the path is written; a taken name stays without -y.
sum=$(md5sum <clip.mp4)
for output in clip.mp4 CLIP.MP4 ".\\clip.mp4" "Z:${work//\//\\}\\media\\clip.mp4" "$work/media/./clip.mp4"; do
    evc -y -i clip.mp4 -f rm "$output"
    if [ "$code" != 4 ] || ! grep -q "evc: error: the output \".*\" is the input file" "$work/said"; then
        fail "over its input as $output: exit $code: $(cat "$work/said")"
    fi
done
[ "$(md5sum <clip.mp4)" = "$sum" ] || fail "the input was changed"
sum=$(md5sum <clip.rm)
evc -i clip.mp4 clip.rm
if [ "$code" != 4 ] || ! grep -q "exists (use -y to overwrite it)" "$work/said"; then
    fail "a taken name: exit $code: $(cat "$work/said")"
fi
[ "$(md5sum <clip.rm)" = "$sum" ] || fail "a taken name was written over"

# Ctrl+C (Wine hands SIGINT to the console's handler): the hidden file goes, the run says so and exits 6.
mkdir stopped
(cd "$work/media" && exec wine "$exe" -y -i long.mp4 -s 640x480 -b 4000 stopped/ctrl-c.rm >"$work/said" 2>&1) &
runner=$!
wait_for_progress || fail "Ctrl+C: no progress"
[ -z "$(ls -A stopped)" ] && fail "Ctrl+C: nothing is being written"
[ -e stopped/ctrl-c.rm ] && fail "Ctrl+C: the output has its name while it is written"
# Another run in the same folder meanwhile leaves the hidden file of a run still writing alone.
busy=$(ls -A stopped)
(cd "$work/media" && timeout 120 wine "$exe" -y -i clip.mp4 -t 1 stopped/beside.rm >"$work/beside" 2>&1) ||
    fail "a run beside a busy one: $(tail -c 300 "$work/beside")"
grep -q "notice: removed" "$work/beside" && fail "a run beside a busy one removed: $(grep notice "$work/beside")"
[ -e "stopped/$busy" ] || fail "the busy run's $busy was removed"
rm -f stopped/beside.rm
pkill -INT -f "stopped/ctrl-c.rm"
{ wait "$runner"; } 2>/dev/null
code=$?
echo "Ctrl+C: exit $code, $(tail -1 "$work/said"), left: $(ls -A stopped)"
[ "$code" = 6 ] || fail "Ctrl+C: exit $code"
grep -q "evc: error: stopped by a signal; no output was written" "$work/said" || fail "Ctrl+C: $(tail -1 "$work/said")"
[ -z "$(ls -A stopped)" ] || fail "Ctrl+C left $(ls -A stopped)"

# Killed outright: no cleanup runs, yet nothing has the output's name; the next run sweeps the hidden file.
(cd "$work/media" && exec wine "$exe" -y -i long.mp4 -s 640x480 -b 4000 stopped/killed.rm >"$work/said" 2>&1) &
runner=$!
wait_for_progress || fail "kill: no progress"
pkill -KILL -f "stopped/killed.rm"
{ wait "$runner"; } 2>/dev/null
left=$(ls -A stopped)
echo "killed: left $left"
case "$left" in
.killed.rm.evc-*.part) ;;
*) fail "a killed run left '$left'" ;;
esac
evc -y -i clip.mp4 -t 1 stopped/next.rm
[ "$code" = 0 ] || fail "the run after the kill: exit $code"
grep -q "notice: removed \"$left\", left in the output folder by a run that was killed" "$work/said" ||
    fail "the next run did not sweep $left: $(grep notice "$work/said")"
[ "$(ls -A stopped)" = next.rm ] || fail "after the sweep: $(ls -A stopped)"

[ $failed = 0 ] && echo "evc.exe under Wine: all passed"
exit $failed
