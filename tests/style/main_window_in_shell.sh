#!/bin/bash
# Only the shell knows the main window: no file of another folder under Code/ includes its header or names
# it (FrmMainForm, MainForm(), TFrmMainForm). The others get what they need of it handed to them.
# Usage: main_window_in_shell.sh SOURCE_DIR
set -u
code=${1:?source folder}/Code
[ -d "$code" ] || { echo "no Code folder under $1" >&2; exit 1; }
hits=$(cd "$code" && grep -rnE '#\s*include\s*"Unit_Convert\.h"|\b(T?FrmMainForm|MainForm\s*\()' \
           --include='*.cpp' --include='*.h' . | grep -v '^\./shell/' || true)
if [ -n "$hits" ]; then
    echo "outside Code/shell, these reach the main window:"
    echo "$hits"
    exit 1
fi
echo "only Code/shell knows the main window"
