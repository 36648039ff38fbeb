#!/usr/bin/env bash
# The installed tree and the Debian package: the files, the desktop entry,
# and the installed launcher's first start for a new user (data source and
# demo database made, in the user's folders) and its later starts (left as
# they are). A probe stands in for the program: it reports what it was given
# and reads the data source through the driver manager, as the program does.
# The package is checked by lintian, and the face the program's windows get
# under the fonts it depends on by FONTCHECK (tests/fontcheck.cpp).
#   test_package.sh SOURCE_DIR BUILD_DIR FONTCHECK
set -uo pipefail
src=$1 build=$2 fontcheck=$3

. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

for tool in isql sqlite3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
if ! ls /usr/lib/*/odbc/libsqlite3odbc.so >/dev/null 2>&1; then
    echo "SKIP: the SQLite3 ODBC driver (libsqliteodbc) is not installed"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_CTYPE=C.UTF-8 # Cyrillic names through isql

# --- the installed tree -------------------------------------------------------
DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1
check "cmake --install succeeds" test "$?" -eq 0
usr=$work/root/usr
for f in bin/toxbase bin/toxbase-dbtool bin/toxbase-start; do
    check "$f is installed and executable" test -x "$usr/$f"
done
for f in lib/toxbase/libtbunicode.so share/toxbase/schema.sql share/toxbase/user-setup \
    share/applications/toxbase.desktop share/icons/hicolor/scalable/apps/toxbase.svg \
    share/icons/hicolor/64x64/apps/toxbase.png; do
    check "$f is installed" test -s "$usr/$f"
done
check "the installed extension is the one built" cmp -s "$build/db/libtbunicode.so" "$usr/lib/toxbase/libtbunicode.so"
check "the installed schema is the source's" cmp -s "$src/db/schema.sql" "$usr/share/toxbase/schema.sql"
# An installed program must not lean on the build tree for its libraries.
no_build_path() { ! readelf -d "$1" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; }
if command -v readelf >/dev/null; then
    for f in bin/toxbase bin/toxbase-dbtool; do
        check "$f has no library path into the build tree" no_build_path "$usr/$f"
    done
else
    skip "readelf is not installed: library paths not checked"
fi

desktop=$usr/share/applications/toxbase.desktop
key() { # the value of a key in the [Desktop Entry] group
    awk -v key="$1" 'BEGIN { FS = "=" } /^\[/ { g = $0; next }
        g == "[Desktop Entry]" && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$desktop"
}
check "the entry is an application" test "$(key Type)" = Application
check "the entry is named" test "$(key Name)" = toxbase
check "the entry is named in Russian" test "$(key 'Name[ru]')" = "База данных отравлений"
check "the entry has a comment" test -n "$(key Comment)"
check "the entry has a Russian comment" test -n "$(key 'Comment[ru]')"
check "the entry is an office database" test "$(key Categories)" = "Office;Database;"
exec_program=$(key Exec | awk '{ print $1 }')
check "the entry starts the installed launcher" test -x "$usr/bin/$exec_program" -a "$exec_program" = toxbase-start
icon=$(key Icon)
check "the entry's icon is installed as SVG" test -s "$usr/share/icons/hicolor/scalable/apps/$icon.svg"
check "the entry's icon is installed as PNG" test -s "$usr/share/icons/hicolor/64x64/apps/$icon.png"
if command -v desktop-file-validate >/dev/null; then
    check "desktop-file-validate accepts the entry" desktop-file-validate "$desktop"
else
    skip "desktop-file-validate is not installed"
fi
png_size() { # width and height from the PNG header
    od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'
}
check "the PNG icon is 64x64" test "$(png_size "$usr/share/icons/hicolor/64x64/apps/toxbase.png")" = 64x64
if command -v python3 >/dev/null; then
    check "the SVG icon is well-formed" python3 -c 'import sys, xml.etree.ElementTree as e; e.parse(sys.argv[1])' \
        "$usr/share/icons/hicolor/scalable/apps/toxbase.svg"
fi

# --- the installed launcher ---------------------------------------------------
probe() { # puts the probe in the place of the program of the tree under $1
    write_probe "$1/bin/toxbase"
}
export PROBE_OUT=$work/probe
new_user() { # a home the password database does not know, no system data source
    export HOME=$work/$1
    mkdir -p "$HOME"
    unset ODBCINI XDG_DATA_HOME
    export ODBCSYSINI=$HOME/sys
    mkdir -p "$ODBCSYSINI"
}
start() { # launcher, the probe's statement
    rm -f "$PROBE_OUT"
    PROBE_SQL=$2 "$1" --probe-argument >"$work/out" 2>&1
}

# First start of a new user, through a link as a menu or PATH may reach it.
probe "$usr"
new_user home1
export XDG_DATA_HOME=$HOME/data
mkdir -p "$work/links"
ln -s "$usr/bin/toxbase-start" "$work/links/toxbase-start"
check "the first start succeeds" start "$work/links/toxbase-start" "SELECT count(*) FROM T" ||
    cat "$work/out" "$PROBE_OUT" 2>/dev/null
check "the data source is added" grep -q '^\[toxbase\]' "$HOME/.odbc.ini"
check "the database is in XDG_DATA_HOME" test -s "$XDG_DATA_HOME/toxbase/toxbase.sqlite"
check "the data source loads the installed extension's copy" \
    cmp -s "$usr/lib/toxbase/libtbunicode.so" "$XDG_DATA_HOME/toxbase/libtbunicode.so"
check "the program is told the file" probe_says "ODBCINI=$HOME/.odbc.ini"
check "the program gets the arguments" probe_says "args=--probe-argument"
check "the program reads the demo data" probe_counts_over 250

# A later start leaves the data source and the database as they are.
marker=pkg-$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '%s\n' "INSERT INTO T (ФИО_больного) VALUES ('$marker')" |
    ODBCINI=$HOME/.odbc.ini isql -b toxbase >"$work/isql" 2>&1
check "a marked case goes in" test "$?" -eq 0
before=$(md5sum <"$HOME/.odbc.ini")
check "the second start succeeds" start "$usr/bin/toxbase-start" "SELECT count(*) FROM T WHERE ФИО_больного = '$marker'"
check "the program finds the marked case" test "$(probe_count)" = 1
check "the data source file is unchanged" test "$(md5sum <"$HOME/.odbc.ini")" = "$before"

# Without XDG_DATA_HOME the database goes to ~/.local/share; a data source the
# user has already (here one of a server) is never touched.
new_user home2
start "$usr/bin/toxbase-start" "SELECT count(*) FROM T"
check "the database is in ~/.local/share" test -s "$HOME/.local/share/toxbase/toxbase.sqlite"
check "the program reads it" probe_counts_over 250
new_user home3
cat >"$HOME/.odbc.ini" <<'INI'
[other]
Driver=/nowhere/other.so

[toxbase]
Driver=/nowhere/psqlodbcw.so
Servername=db.example
Database=toxbase
INI
before=$(md5sum <"$HOME/.odbc.ini")
start "$usr/bin/toxbase-start" "SELECT 1"
check "the program is started over an existing data source" probe_says "ODBCINI=$HOME/.odbc.ini"
check "an existing data source is unchanged" test "$(md5sum <"$HOME/.odbc.ini")" = "$before"
check "no database is made beside it" test ! -e "$HOME/.local/share/toxbase"

# A new user whose home is named in Cyrillic, with a blank: the first start
# builds the database there and nowhere else, and the next one starts over it.
new_user "люди/Пользователь Иванов"
keyword="SELECT count(*) FROM T WHERE диагноз LIKE '%АЛКОГОЛЬ%'"
check "the first start in a Cyrillic home succeeds" start "$usr/bin/toxbase-start" "$keyword" ||
    cat "$work/out"
check "the database is in that home" test -s "$HOME/.local/share/toxbase/toxbase.sqlite"
check "nothing appears beside the home" test "$(ls -A "$work/люди")" = "Пользователь Иванов"
check "the keyword search finds the cases" probe_counts_over 0
check "the next start in it succeeds" start "$usr/bin/toxbase-start" "$keyword" || cat "$work/out"
check "it reads the same database" probe_counts_over 0

# A home with a comma: the data source loads the installed extension, whose
# path the driver reads whole.
new_user "Ivanov, Petr"
check "the first start in a home with a comma succeeds" start "$usr/bin/toxbase-start" "$keyword" ||
    cat "$work/out"
check "the data source loads the installed extension" \
    grep -qxF "LoadExt=$usr/lib/toxbase/libtbunicode.so" "$HOME/.odbc.ini"
check "the keyword search finds the cases there" probe_counts_over 0

# A home that cannot be written: the launcher ends with a message in Russian
# from the installed tool (a window where there is a display; here the
# offscreen platform, and stderr), and the program is not started.
new_user locked
as_user=()
if [ "$(id -u)" = 0 ]; then
    # root writes anywhere: the start goes as nobody, over folders it may read.
    chmod 755 "$work" "$HOME" "$ODBCSYSINI"
    chmod -R a+rX "$usr"
    chown root "$HOME"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    chmod 555 "$HOME"
fi
rm -f "$PROBE_OUT"
QT_QPA_PLATFORM=offscreen PROBE_SQL="SELECT 1" "${as_user[@]}" "$usr/bin/toxbase-start" >"$work/out" 2>&1
check "the start in an unwritable home fails" test "$?" -ne 0
check "the launcher says so in Russian" \
    grep -qF "toxbase: не удалось создать папку данных «$HOME/.local/share/toxbase»: нет права записи в папку «$HOME»" \
    "$work/out" || cat "$work/out"
check "no English error of a tool" test -z "$(grep -E 'mkdir|cannot|Permission' "$work/out")"
check "the program is not started" test ! -e "$PROBE_OUT"
chmod 755 "$HOME"

# --- the Debian package -------------------------------------------------------
if ! command -v dpkg-deb >/dev/null || ! command -v cpack >/dev/null; then
    skip "dpkg-deb or cpack is not installed: no package built"
else
    TOXBASE_BUILD_DIR=$build "$src/scripts/package" "$work/deb" >"$work/package.log" 2>&1
    check "scripts/package succeeds" test "$?" -eq 0
    deb=$(ls "$work"/deb/toxbase_*.deb 2>/dev/null | head -n 1)
    check "a package is built" test -n "$deb" || cat "$work/package.log"
fi
if [ -n "${deb:-}" ]; then
    depends=$(dpkg-deb -f "$deb" Depends 2>/dev/null)
    depends_on() { # package names, separated as dpkg writes them
        local p
        for p in "$@"; do
            printf '%s\n' "$depends" | tr ',|' '\n\n' | sed 's/ *(.*//; s/^ *//; s/ *$//' | grep -qx "$p" ||
                { echo "no $p in Depends: $depends"; return 1; }
        done
    }
    check "the package is toxbase" test "$(dpkg-deb -f "$deb" Package)" = toxbase
    check "it depends on Qt's ODBC plugin, the driver manager and the SQLite driver" \
        depends_on libqt6sql6-odbc unixodbc libsqliteodbc sqlite3
    check "it depends on the fonts" depends_on fonts-dejavu-core fonts-liberation
    check "it depends on the linked libraries" \
        depends_on libqt6widgets6 libqt6sql6 libqt6charts6 libqt6printsupport6 libodbc2 libodbcinst2
    depends_on_icu() { printf '%s\n' "$depends" | grep -qE '(^|[ ,|])libicu[0-9]+'; }
    check "it depends on ICU" depends_on_icu
    dpkg-deb -c "$deb" >"$work/contents"
    for f in usr/bin/toxbase usr/bin/toxbase-dbtool usr/bin/toxbase-start usr/lib/toxbase/libtbunicode.so \
        usr/share/toxbase/schema.sql usr/share/toxbase/user-setup usr/share/applications/toxbase.desktop \
        usr/share/icons/hicolor/scalable/apps/toxbase.svg usr/share/icons/hicolor/64x64/apps/toxbase.png \
        usr/share/doc/toxbase/copyright usr/share/doc/toxbase/changelog.gz usr/share/man/man1/toxbase.1.gz \
        usr/share/man/man1/toxbase-dbtool.1.gz usr/share/man/man1/toxbase-start.1.gz; do
        check "the package holds $f" grep -qE " \./$f\$" "$work/contents"
    done
    check "the package's files belong to root" test -z "$(awk '$2 != "root/root"' "$work/contents")"
    # Every name in Depends is a package apt can satisfy here, as it must on
    # a clean machine with the Debian archive.
    if command -v apt-get >/dev/null; then
        check "apt accepts the package's dependencies" \
            apt-get -s -o Debug::NoLocking=1 install "$deb" >"$work/apt.log" 2>&1 || cat "$work/apt.log"
    else
        skip "apt-get is not installed: dependencies not resolved"
    fi
    dpkg-deb -x "$deb" "$work/unpacked"

    # --- Debian's conventions -------------------------------------------------
    doc=$work/unpacked/usr/share/doc/toxbase
    # dpkg's tools compress with gzip -9n: no name, no time, best compression.
    gzip_n9() { test "$(od -An -tu1 -N10 "$1" | tr -s ' ')" = " 31 139 8 0 0 0 0 0 2 3"; }
    for f in "$doc/changelog.gz" "$work"/unpacked/usr/share/man/man1/*.1.gz; do
        check "${f#"$work/unpacked/"} is compressed with gzip -9n" gzip_n9 "$f"
    done
    check "the changelog's last entry is the package's version" \
        test "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version 2>/dev/null)" = \
        "$(dpkg-deb -f "$deb" Version)"
    th_name() { zcat "$1" | awk '$1 == ".TH" { gsub(/\\/, "", $2); print $2 "(" $3 ")"; exit }'; }
    for p in toxbase toxbase-dbtool toxbase-start; do
        check "the manual page of $p is its own" \
            test "$(th_name "$work/unpacked/usr/share/man/man1/$p.1.gz")" = "$(printf '%s' "$p" | tr a-z A-Z)(1)"
    done
    check "the copyright file is machine-readable" \
        test "$(head -n 1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    # The licence in the copyright file is the project's: its text, and its holder.
    licence_text() { # the text of the stand-alone License paragraph, unindented
        awk 'BEGIN { RS = ""; FS = "\n" } $1 ~ /^License: / {
            for (i = 2; i <= NF; i++) { l = substr($i, 2); print (l == "." ? "" : l) } }' "$doc/copyright"
    }
    same_licence() {
        local text
        text=$(licence_text)
        [ -n "$text" ] && [ "$text" = "$(sed -n '/^Permission/,$p' "$src/LICENSE")" ]
    }
    check "the copyright file holds the project's licence" same_licence
    check "the copyright file names the project's holder" \
        grep -qxF "Copyright: $(sed -n 's/^Copyright (c) //p' "$src/LICENSE")" "$doc/copyright"
    check "the maintainer is the project's address" \
        test "$(dpkg-deb -f "$deb" Maintainer)" = "toxbase developers <toxbase@toxbase.org>"
    # The extension in /usr/lib/toxbase is loaded by its path: nothing for ldconfig.
    dpkg-deb -e "$deb" "$work/control"
    check "no maintainer script calls ldconfig" test -z "$(grep -l ldconfig "$work/control"/* 2>/dev/null)"

    # Built with the hardening of Debian's packages (dpkg-buildflags); the
    # sanitizer build has no fortified calls.
    sanitized=false
    grep -qx 'TOXBASE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" && sanitized=true
    # (grep reads all: pipefail would count a reader that stops early.)
    dynamic() { readelf -dW "$1" | grep -E "$2" >/dev/null; }
    imports() { readelf --dyn-syms -W "$1" | awk '$7 == "UND" { print $8 }' | grep -E "$2" >/dev/null; }
    for f in bin/toxbase bin/toxbase-dbtool lib/toxbase/libtbunicode.so; do
        elf=$work/unpacked/usr/$f
        check "$f binds its symbols at start" dynamic "$elf" '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW'
        check "$f has read-only relocations" eval 'readelf -lW "$elf" | grep GNU_RELRO >/dev/null'
    done
    for f in bin/toxbase bin/toxbase-dbtool; do
        elf=$work/unpacked/usr/$f
        check "$f protects its stack" imports "$elf" '^__stack_chk_fail@'
        if ! $sanitized; then
            check "$f calls libc's checked functions" imports "$elf" '^__[a-z0-9_]+_chk@'
        fi
    done

    # The packaged tree works as the installed one does.
    probe "$work/unpacked/usr"
    new_user home4
    check "the packaged launcher starts" start "$work/unpacked/usr/bin/toxbase-start" "SELECT count(*) FROM T"
    check "the packaged launcher makes the demo database" probe_counts_over 250

    if command -v lintian >/dev/null; then
        lintian --display-info --fail-on none "$deb" >"$work/lintian" 2>&1
        check "lintian runs" test "$?" -eq 0 || cat "$work/lintian"
        check "lintian finds no error or warning" test -z "$(grep -E '^[EW]: ' "$work/lintian")" ||
            grep -E '^[EW]: ' "$work/lintian"
        missing_hardening=$(grep -E '^I: .* hardening-' "$work/lintian")
        if $sanitized; then
            missing_hardening=$(printf '%s\n' "$missing_hardening" | grep -v hardening-no-fortify-functions)
        fi
        check "lintian finds the hardening" test -z "$missing_hardening" || printf '%s\n' "$missing_hardening"
    else
        skip "lintian is not installed: the package is not checked against Debian's policy"
    fi

    # --- the interface's face under the package's fonts -----------------------
    # A fontconfig with the system's rules that knows only the fonts of the
    # packages the package depends on, the first of each choice as apt takes
    # on a clean machine: the face Qt gives "Sans Serif" must be a
    # proportional sans face with Cyrillic and the grids' row marker ▶.
    fonthome=$work/fonthome
    mkdir -p "$fonthome/runtime"
    chmod 700 "$fonthome/runtime"
    mapfile -t fontdirs < <(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/|.*//; s/ *(.*//; s/^ *//; s/ *$//' |
        while read -r p; do dpkg -L "$p" 2>/dev/null; done |
        grep -E '^/usr/share/fonts/.*\.(ttf|otf|pfb)$' | xargs -r -n1 dirname | sort -u)
    check "the package depends on fonts" test "${#fontdirs[@]}" -gt 0
    {
        echo '<?xml version="1.0"?>'
        echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
        echo '<fontconfig>'
        printf '  <dir>%s</dir>\n' "${fontdirs[@]}"
        echo "  <cachedir>$fonthome/cache</cachedir>"
        echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
        echo '</fontconfig>'
    } >"$work/fonts.conf"
    in_fonts() {
        env HOME="$fonthome" XDG_CONFIG_HOME="$fonthome/config" XDG_DATA_HOME="$fonthome/data" \
            XDG_CACHE_HOME="$fonthome/cache" XDG_RUNTIME_DIR="$fonthome/runtime" \
            FONTCONFIG_FILE="$work/fonts.conf" "$@"
    }
    if command -v fc-list >/dev/null; then
        only_those() { # every font fontconfig lists lies in one of the folders
            local f d ok
            while IFS= read -r f; do
                ok=false
                for d in "${fontdirs[@]}"; do
                    [ "${f#"$d"/}" != "$f" ] && ok=true
                done
                $ok || { echo "not a dependency's font: $f"; return 1; }
            done < <(in_fonts fc-list -f '%{file}\n')
        }
        check "the fontconfig knows only the dependencies' fonts" only_those
        check "fontconfig's sans-serif is proportional" \
            test "$(in_fonts fc-match -f '%{spacing:-0}' sans-serif)" -lt 90
    else
        skip "fontconfig's tools are not installed: fc-match not asked"
    fi
    in_fonts env QT_QPA_PLATFORM=offscreen "$fontcheck" >"$work/fontcheck" 2>"$work/fontcheck.err"
    check "fontcheck runs" test "$?" -eq 0 || cat "$work/fontcheck.err"
    face() { grep -qxF "$1" "$work/fontcheck"; }
    family=$(sed -n 's/^family=//p' "$work/fontcheck")
    check "the default face ($family) is not monospaced" face fixed-pitch=0
    check "the default face ($family) is proportional" face proportional=1
    check "the default face ($family) is sans serif" face sans=1
    check "the default face ($family) has the Russian letters" face cyrillic=1
    check "the default face ($family) has the row marker ▶" face marker=1
fi

checks_done
