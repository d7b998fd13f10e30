#!/bin/bash
# The floors of Code/, from top to bottom: shell; player and engine; sources and settings; support; platform.
# A file may include the headers of its own folder and of the floors below it, never one of a floor above
# or of the other folder on its own floor. Headers that are not ours (Qt, FFmpeg, the system) are not looked at.
# Usage: code_floors.sh SOURCE_DIR
set -u
code=${1:?source folder}/Code
[ -d "$code" ] || { echo "no Code folder under $1" >&2; exit 1; }
declare -A floor=([shell]=5 [player]=4 [engine]=4 [sources]=3 [settings]=3 [support]=2 [platform]=1)
cd "$code" || exit 1
for folder in "${!floor[@]}"; do
    [ -d "$folder" ] || { echo "Code/$folder is missing: the floors above name it" >&2; exit 1; }
done
extra=$(find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | while read -r d; do
    [ -n "${floor[$d]+x}" ] || echo "$d"; done)
if [ -n "$extra" ]; then
    echo "folders under Code/ with no floor (add them to this check): $extra"
    exit 1
fi

# Which folder holds each header of ours; a name held by two folders is a fault of its own.
declare -A home
dupes=""
while IFS= read -r path; do
    folder=${path#./}; folder=${folder%%/*}; name=${path##*/}
    if [ -n "${home[$name]+x}" ] && [ "${home[$name]}" != "$folder" ]; then
        dupes+="$name in Code/${home[$name]} and Code/$folder"$'\n'
    fi
    home[$name]=$folder
done < <(find . -name '*.h' -type f | sort)
if [ -n "$dupes" ]; then
    echo "headers of the same name in two folders (an include could mean either):"
    printf '%s' "$dupes"
    exit 1
fi

faults=""
while IFS= read -r path; do
    folder=${path#./}; folder=${folder%%/*}
    while IFS=: read -r line header; do
        name=${header##*/}
        other=${home[$name]-}
        [ -n "$other" ] && [ "$other" != "$folder" ] || continue
        if (( floor[$other] >= floor[$folder] )); then
            faults+="Code/${path#./}:$line includes $header of Code/$other"$'\n'
        fi
    done < <(awk 'match($0, /^[ \t]*#[ \t]*include[ \t]*"[^"]+"/) {
                     h = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", h); sub(/"$/, "", h)
                     print FNR ":" h }' "$path")
done < <(find . \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
if [ -n "$faults" ]; then
    echo "includes that reach a floor above or the folder beside:"
    printf '%s' "$faults"
    exit 1
fi
echo "every include of Code/ stays on its floor or goes down"
