#!/usr/bin/env bash
# The manual pages as man shows them: no formatter warning, a NAME line that whatis and apropos can index,
# nothing mandoc's checker warns of, and no word of a font-alternating line run into its neighbour
# (".RB ( "a" 's b)" shows "a's b)" only when the words after the first alternation are quoted together).
# Usage: man_pages.sh PAGE...
set -uo pipefail
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for page in "$@"; do
    name=$(basename "$page")
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$name: man warns: $warnings"
    lexgrog "$page" >/dev/null 2>&1 || fail "$name: lexgrog finds no NAME line"
    errors=$(mandoc -T lint -W warning "$page" 2>&1)
    [ -z "$errors" ] || fail "$name: mandoc: $errors"
    # Wide enough that no line is broken or hyphenated inside a paragraph.
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=2000 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
    missing=$(RENDERED="$rendered" python3 - "$page" <<'CHECK'
import os, re, shlex, sys

rendered = os.environ["RENDERED"]
words = set()
for line in open(sys.argv[1], encoding="utf-8"):
    if not re.match(r"\.(BR|RB|IR|RI|BI|IB) ", line):
        continue
    text = line[4:].replace("\\-", "-").replace("\\&", "")
    lexer = shlex.shlex(text, posix=True)
    lexer.whitespace_split, lexer.quotes, lexer.escape = True, '"', ""
    try:
        arguments = list(lexer)
    except ValueError:
        print("unbalanced quotes: " + line.strip())
        continue
    for argument in arguments:
        words.update(re.findall(r"[A-Za-z0-9]+", argument))
for word in sorted(words):
    if not re.search(r"(?<![A-Za-z0-9])" + re.escape(word) + r"(?![A-Za-z0-9])", rendered):
        print(word)
CHECK
    )
    [ -z "$missing" ] || fail "$name: words run into their neighbours when shown: $(echo $missing)"
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS: $*"
