#!/usr/bin/env bash
# The user guide in the installed tree: its first page where the program looks
# for it (share/toxbase/guide beside bin/), and every picture and page it
# links to installed with it.
#   test_guide_install.sh BUILD_DIR
set -uo pipefail
build=$1

. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1
check "cmake --install succeeds" test "$?" -eq 0
guide=$work/root/usr/share/toxbase/guide
check "the guide is installed beside the program" test -s "$guide/index.html" -a -x "$work/root/usr/bin/toxbase"

# Every src="…" and every href="…" that is not a section of the same page.
targets=$(grep -oE '(src|href)="[^"#][^"]*"' "$guide/index.html" | sed -E 's/^[a-z]+="//; s/"$//; s/#.*//')
pictures=$(grep -oE '<img [^>]*src=' "$guide/index.html" | wc -l)
check "the guide shows pictures" test "$pictures" -ge 25
for t in $targets; do
    check "$t is installed" test -s "$guide/$t"
done

checks_done
