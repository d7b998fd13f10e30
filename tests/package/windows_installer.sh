#!/usr/bin/env bash
# The Windows packages made from an application folder, tried under Wine in Xvfb: the installer installs
# silently under Program Files with its Start-menu entry, "Open with" and Apps & Features entries; the
# uninstaller removes what it installed and nothing else (a file of the user's in the folder, each user's
# settings in the roaming application data stay); the zip holds the folder under the package's name.
# Usage: windows_installer.sh <source folder> <artefact folder> [application folder]
# Without an application folder, a stand-in program made with mingw is packaged (the packaging is what is
# tried). Skipped (77) without NSIS, Wine or mingw.
set -euo pipefail
source=$1
artefacts=$2
app=${3:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in makensis wine xvfb-run rsvg-convert zip unzip; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is needed (scripts/setup windows)" >&2; exit 77; }
done

rm -rf "$artefacts"
mkdir -p "$artefacts"
work=$(mktemp -d)
trap 'WINEPREFIX="$work/wine" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
if [ -z "$app" ]; then
    command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "SKIPPED: mingw is needed" >&2; exit 77; }
    app="$work/stage"
    mkdir -p "$app/Pictures" "$app/Config"
    printf '#include <cstdio>\nint main() { std::puts("stand-in"); }\n' >"$work/standin.cpp"
    x86_64-w64-mingw32-g++-posix -static -O1 "$work/standin.cpp" -o "$app/vantorel.exe"
    cp "$app/vantorel.exe" "$app/evc.exe"
    echo picture >"$app/Pictures/a picture.png"
fi

"$source/packaging/windows/make-packages" "$app" 9.8.7 "$artefacts" >"$artefacts/make-packages.out"
setup="$artefacts/Vantorel-9.8.7-win64-setup.exe"
zipped="$artefacts/Vantorel-9.8.7-win64.zip"
[ -s "$setup" ] && [ -s "$zipped" ] || fail "no installer or zip: $(ls "$artefacts")"

# The zip: the folder under the package's name, every file of the application folder in it.
unzip -q "$zipped" -d "$work/unzipped"
(cd "$app" && find . -type f | sort) >"$work/staged.txt"
(cd "$work/unzipped/Vantorel-9.8.7-win64" && find . -type f | sort) >"$work/zipped.txt"
diff -u "$work/staged.txt" "$work/zipped.txt" || fail "the zip does not hold the application folder"

export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEARCH=win64
inWine() { xvfb-run -a sh -c "$1; wineserver -w" 2>&1 | tr -d '\r'; }
inWine "wineboot -i" >/dev/null
drive="$WINEPREFIX/drive_c"
installed="$drive/Program Files/Vantorel"
regQuery() { inWine "wine reg query '$1' ${2:+/v '$2'}"; }

inWine "wine '$setup' /S" >"$artefacts/install.out"
(cd "$installed" && find . -type f ! -name uninstall.exe | sort) >"$work/installed.txt"
diff -u "$work/staged.txt" "$work/installed.txt" || fail "the installed folder differs from the application folder"
[ -f "$installed/uninstall.exe" ] || fail "no uninstaller"
[ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Vantorel.lnk" ] || fail "no Start-menu entry for all users"
uninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantorel'
for value in "DisplayName    REG_SZ    Vantorel" "DisplayVersion    REG_SZ    9.8.7" \
    'QuietUninstallString    REG_SZ    "C:\Program Files\Vantorel\uninstall.exe" /S'; do
    regQuery "$uninstallKey" | grep -qF "$value" || fail "Apps & Features lacks '$value': $(regQuery "$uninstallKey")"
done
for ext in .mp4 .avi .rmvb .3g2; do
    regQuery "HKLM\\Software\\Classes\\$ext\\OpenWithProgids" | grep -q "Vantorel.Video" ||
        fail "no Open with entry for $ext"
done
regQuery 'HKLM\Software\Classes\Vantorel.Video\shell\open\command' |
    grep -qF '"C:\Program Files\Vantorel\vantorel.exe" "%1"' || fail "the Open with command is not the program's"

# Uninstalled: what it installed goes; the user's own file in the folder and every user's settings stay.
appdata=$(find "$drive/users" -maxdepth 3 -path '*/AppData/Roaming' | head -1)
mkdir -p "$appdata/Vantorel/Config"
echo "[Mine]" >"$appdata/Vantorel/Config/UserProfileInfo.ini"
echo mine >"$installed/notes of mine.txt"
inWine "wine 'C:\\Program Files\\Vantorel\\uninstall.exe' /S" >"$artefacts/uninstall.out"
# The uninstaller runs on from a copy of itself: wait until it has removed itself.
for _ in $(seq 100); do [ -e "$installed/uninstall.exe" ] || break; sleep 0.2; done
left=$(cd "$installed" && find . -type f | sort | tr '\n' ' ')
[ "$left" = "./notes of mine.txt " ] || fail "after uninstalling, the folder holds: $left"
[ -f "$appdata/Vantorel/Config/UserProfileInfo.ini" ] || fail "the user's settings were removed"
[ ! -e "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Vantorel.lnk" ] || fail "the Start-menu entry stayed"
regQuery "$uninstallKey" | grep -q DisplayName && fail "the Apps & Features entry stayed"
regQuery 'HKLM\Software\Classes\.mp4\OpenWithProgids' | grep -q "Vantorel.Video" && fail "Open with for .mp4 stayed"
echo "PASS: installer $(stat -c %s "$setup") bytes, zip $(stat -c %s "$zipped") bytes; installed, listed, uninstalled"
