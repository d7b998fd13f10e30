#!/bin/bash
# The engine, settings and sources build without widgets: apart from their windows, no file there
# includes a Qt Widgets header or a window's header. And only Code/platform/ deals with processes,
# signals, ioctl and /proc directly.
# Usage: widget_free.sh SOURCE_DIR [QT_WIDGETS_INCLUDE_DIR]
set -u
src=${1:?source folder}
widgets_dir=${2:-/usr/include/x86_64-linux-gnu/qt6/QtWidgets}
code=$src/Code
failed=0

if [ ! -d "$widgets_dir" ]; then
    echo "no Qt Widgets headers at $widgets_dir" >&2
    exit 1
fi

# The windows of these folders: they may use widgets.
windows="engine/Unit_Converting sources/SourceTreeList sources/OpenDialog settings/Unit_Option"

# Every header Qt6::Widgets installs, by its class name and by its file name.
widget_headers=$(cd "$widgets_dir" && ls | sort -u)
# Our own headers that are windows (or pull widgets in), named here or found by what they include.
window_headers="Unit_Convert.h Unit_Converting.h Unit_Option.h SourceTreeList.h OpenDialog.h MediaGraph.h
TrimBar.h FlashForm.h"
while IFS= read -r header; do
    window_headers="$window_headers $(basename "$header")"
done < <(grep -rlE '#include\s*<(QtWidgets/)?Q[A-Za-z]+>' "$code" --include='*.h' |
         while IFS= read -r h; do
             if grep -oE '#include\s*<(QtWidgets/)?[A-Za-z_.]+>' "$h" | sed -E 's/.*[</]([A-Za-z_.]+)>/\1/' |
                grep -qxF -f <(echo "$widget_headers"); then echo "$h"; fi
         done)
window_headers=$(echo "$window_headers" | tr ' ' '\n' | grep . | sort -u)

is_window() {
    local rel=${1%.*}
    for w in $windows; do [ "$rel" = "$w" ] && return 0; done
    return 1
}

for folder in engine settings sources; do
    while IFS= read -r file; do
        rel=${file#"$code"/}
        is_window "$rel" && continue
        while IFS= read -r line; do
            name=$(echo "$line" | sed -E 's/.*#include\s*[<"]([^>"]+)[>"].*/\1/')
            base=${name##*/}
            if [[ $line == *'<'* ]] && echo "$widget_headers" | grep -qxF "$base"; then
                echo "$rel includes the widget header <$name>"
                failed=1
            elif [[ $line == *'"'* ]] && echo "$window_headers" | grep -qxF "$base"; then
                echo "$rel includes the window header \"$name\""
                failed=1
            fi
        done < <(grep -E '^\s*#\s*include' "$file")
    done < <(find "$code/$folder" -name '*.cpp' -o -name '*.h' | sort)
done

# Process, signal, ioctl and /proc calls belong to the platform folder.
while IFS= read -r hit; do
    echo "outside Code/platform: $hit"
    failed=1
done < <(cd "$src" && grep -rnE '(^|[^A-Za-z0-9_.>:])(fork|vfork|posix_spawnp?|waitpid|waitid|kill|ioctl)\s*\(|"/proc' \
             Code Companions --include='*.cpp' --include='*.h' | grep -v '^Code/platform/')

[ $failed -eq 0 ] && echo "widget-free folders and platform calls: clean"
exit $failed
