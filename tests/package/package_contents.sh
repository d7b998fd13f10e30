#!/usr/bin/env bash
# Checks the Debian package: its files, its fields, Depends worked out from the shared libraries, stripped
# programs, and what lintian, appstreamcli and desktop-file-validate say of it.
# Usage: package_contents.sh <package folder> <version>
set -euo pipefail
out=$1
version=$2
deb="$out/vantorel_${version}_amd64.deb"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
[ -f "$deb" ] || { echo "FAIL: $deb was not made" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vantorel ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"
for library in libqt6core6 libqt6gui6 libqt6widgets6 'libmpv[0-9]' 'libavformat[0-9]' 'libavcodec[0-9]' \
    'libavfilter[0-9]' 'libavutil[0-9]' fonts-dejavu-core; do
    grep -Eq "(^|, )$library" <<<"$depends" || fail "Depends names no $library"
done

listing=$(dpkg-deb -c "$deb")
for path in usr/lib/vantorel/vantorel usr/lib/vantorel/evc usr/lib/vantorel/Res.dll usr/lib/vantorel/Form.dll \
    usr/lib/vantorel/Help.html usr/lib/vantorel/Pictures/vantorel.png usr/share/applications/vantorel.desktop \
    usr/share/icons/hicolor/16x16/apps/vantorel.png usr/share/icons/hicolor/48x48/apps/vantorel.png \
    usr/share/icons/hicolor/256x256/apps/vantorel.png usr/share/icons/hicolor/scalable/apps/vantorel.svg \
    usr/share/metainfo/example.vantorel.vantorel.metainfo.xml usr/share/man/man1/vantorel.1.gz \
    usr/share/man/man1/evc.1.gz usr/share/doc/vantorel/copyright usr/share/doc/vantorel/changelog.gz; do
    grep -q " \./$path\$" <<<"$listing" || fail "the package holds no /$path"
done
# Every picture comes with its twin drawn for dense screens.
pictures=$(grep -o 'usr/lib/vantorel/Pictures/[^ ]*\.png$' <<<"$listing" || true)
[ -n "$pictures" ] || fail "the package holds no pictures"
for picture in $(grep -v '@2x\.png$' <<<"$pictures"); do
    grep -qx "${picture%.png}@2x.png" <<<"$pictures" || fail "the package holds no /${picture%.png}@2x.png"
done
grep -q ' \./usr/bin/vantorel -> \.\./lib/vantorel/vantorel$' <<<"$listing" || fail "/usr/bin/vantorel is no link to the program"
grep -q 'vantorel-launcher\|\.local/share' <<<"$listing" && fail "the package still holds the copying launcher"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for program in vantorel evc Res.dll Form.dll; do
    if readelf -S "$root/usr/lib/vantorel/$program" | grep -Eq '\.symtab|\.debug_'; then fail "$program is not stripped"; fi
done
grep -q 'GPL-3.0-or-later' "$root/usr/share/doc/vantorel/copyright" || fail "the copyright file names no GPL-3.0-or-later"
grep -q '/usr/share/common-licenses/GPL-3' "$root/usr/share/doc/vantorel/copyright" || fail "the copyright file does not point at the licence text"

desktop-file-validate "$root/usr/share/applications/vantorel.desktop" || fail "desktop-file-validate"
# "Open With" in a file manager needs the file list in Exec and a MIME type for every kind of file we read.
desktop="$root/usr/share/applications/vantorel.desktop"
grep -qx 'Exec=vantorel %F' "$desktop" || fail "the desktop entry does not run vantorel %F"
for type in video/mp4 video/x-m4v video/quicktime video/3gpp video/3gpp2 video/x-msvideo application/vnd.ms-asf \
    video/x-ms-wmv video/x-flv application/vnd.adobe.flash.movie video/mpeg application/vnd.rn-realmedia; do
    grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop entry names no $type"
    grep -q "<mediatype>$type</mediatype>" "$root/usr/share/metainfo/example.vantorel.vantorel.metainfo.xml" ||
        fail "the AppStream metadata names no $type"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/example.vantorel.vantorel.metainfo.xml" || fail "appstreamcli validate"
for page in vantorel evc; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
done
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: $deb"
