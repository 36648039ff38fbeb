#!/usr/bin/env bash
# scripts/run where HOME is not the account's home (a container, CI, a changed
# HOME): the data source and demo database it sets up must be the ones the
# program it starts finds. A build tree of the test's own holds the real
# toxbase-dbtool and extension, and in the program's place a probe that reads
# the data source through the driver manager, as the program does, with the
# environment scripts/run hands it.
#   test_run_script.sh SOURCE_DIR TOXBASE_DBTOOL LIBTBUNICODE
set -uo pipefail
src=$1 dbtool=$2 extension=$3

. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_CTYPE=C.UTF-8 # Cyrillic names through isql

build=$work/build
mkdir -p "$build/db" "$build/src/shell"
ln -s "$dbtool" "$build/db/toxbase-dbtool"
ln -s "$extension" "$build/db/libtbunicode.so"
write_probe "$build/src/shell/toxbase"
export TOXBASE_BUILD_DIR=$build PROBE_OUT=$work/probe

# A home that the password database does not know, and no system data source.
export HOME=$work/home
mkdir -p "$HOME"
unset ODBCINI XDG_DATA_HOME
export ODBCSYSINI=$work/sys
mkdir -p "$ODBCSYSINI"

run() { # runs scripts/run with the probe's statement
    rm -f "$PROBE_OUT"
    PROBE_SQL=$1 "$src/scripts/run" --probe-argument >"$work/out" 2>&1
}

check "first run succeeds" run "SELECT count(*) FROM T"
[ "$failed" -eq 0 ] || cat "$work/out" "$PROBE_OUT"
check "the data source is in HOME" grep -q '^\[toxbase\]' "$HOME/.odbc.ini"
check "the database is in HOME" test -s "$HOME/.local/share/toxbase/toxbase.sqlite"
check "the program is told the file" probe_says "ODBCINI=$HOME/.odbc.ini"
check "the program gets the arguments" probe_says "args=--probe-argument"
check "the program reads the demo data" probe_counts_over 250

# The program sees this very database, not another one of the same name.
marker=run-$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '%s\n' "INSERT INTO T (ФИО_больного) VALUES ('$marker')" |
    ODBCINI=$HOME/.odbc.ini isql -b toxbase >"$work/isql" 2>&1
check "a marked case goes in" test "$?" -eq 0
before=$(md5sum <"$HOME/.odbc.ini")
check "second run succeeds" run "SELECT count(*) FROM T WHERE ФИО_больного = '$marker'"
check "the program finds the marked case" test "$(probe_count)" = 1
check "the data source file is unchanged" test "$(md5sum <"$HOME/.odbc.ini")" = "$before"

# A large register goes into this same database, its cases kept.
run "SELECT count(*) FROM T"
cases_before=$(probe_count)
check "dbtool adds cases to it" env ODBCINI="$HOME/.odbc.ini" "$dbtool" --dsn toxbase \
    --schema "$src/db/schema.sql" --cases 500
check "the program finds them beside the others" run "SELECT count(*) FROM T"
check "... all of them" test "$(probe_count)" = $((cases_before + 500))
check "the marked case is still there" run "SELECT count(*) FROM T WHERE ФИО_больного = '$marker'"
check "... once" test "$(probe_count)" = 1

# A file the user names is used and named on.
export ODBCINI=$work/elsewhere/odbc.ini
mkdir -p "$work/elsewhere"
export XDG_DATA_HOME=$work/data
check "a run with ODBCINI succeeds" run "SELECT count(*) FROM T"
check "the data source goes to that file" grep -q '^\[toxbase\]' "$ODBCINI"
check "the program is told that file" probe_says "ODBCINI=$ODBCINI"
check "the program reads its database" probe_counts_over 250
check "the database is in XDG_DATA_HOME" test -s "$XDG_DATA_HOME/toxbase/toxbase.sqlite"

# An older copy of the extension is replaced by the one just built.
printf 'an older build\n' >"$XDG_DATA_HOME/toxbase/libtbunicode.so"
check "a run over an old extension succeeds" run "SELECT count(*) FROM T WHERE lower('ӁԀ') = 'ӂԁ'"
check "the extension is the new one" cmp -s "$extension" "$XDG_DATA_HOME/toxbase/libtbunicode.so"
check "the program folds with it" probe_counts_over 250

# A home named in Cyrillic, with a blank: the demo database is built where the
# data source says, nothing appears under another name, and the next run
# starts over it.
unset ODBCINI XDG_DATA_HOME
export HOME="$work/people/Пользователь Иванов"
mkdir -p "$HOME"
keyword="SELECT count(*) FROM T WHERE диагноз LIKE '%АЛКОГОЛЬ%'"
check "a run in a Cyrillic home succeeds" run "$keyword" || cat "$work/out"
check "the database is in that home" test -s "$HOME/.local/share/toxbase/toxbase.sqlite"
check "the data source names it" grep -qxF "Database=$HOME/.local/share/toxbase/toxbase.sqlite" "$HOME/.odbc.ini"
check "nothing appears beside the home" test "$(ls -A "$work/people")" = "Пользователь Иванов"
check "the keyword search finds the cases" probe_counts_over 0
check "a second run in it succeeds" run "$keyword"
check "it reads the same database" probe_counts_over 0
check "nothing appears there either" test "$(ls -A "$work/people")" = "Пользователь Иванов"

# A comma in the data folder's path: the driver splits LoadExt there, so the
# data source loads a copy whose path it reads whole.
export HOME="$work/people/Ivanov, Petr"
mkdir -p "$HOME"
check "a run in a home with a comma succeeds" run "$keyword" || cat "$work/out"
check "the data source loads the extension from a path without a comma" \
    grep -qE '^LoadExt=[^,]+$' "$HOME/.odbc.ini"
check "the keyword search finds the cases there" probe_counts_over 0

# Both the data folder's and the build's paths hold a comma: no path to the
# extension reaches the driver whole. The run says so and starts the program,
# which tells the user again when it connects.
comma_build=$work/"build, copy"
cp -a "$build" "$comma_build"
export HOME="$work/people/Sidorov, Ivan"
mkdir -p "$HOME"
rm -f "$PROBE_OUT"
TOXBASE_BUILD_DIR=$comma_build PROBE_SQL="SELECT 1" "$src/scripts/run" >"$work/out" 2>&1
check "a run with commas everywhere starts the program" test "$?" -eq 0 -a -e "$PROBE_OUT"
check "it says the extension will not load" grep -qF "в пути к расширению поиска есть запятая" "$work/out" ||
    cat "$work/out"

# A home that cannot be written: the run ends with a message in Russian,
# asked of the tool as a window, and the program is not started.
export HOME="$work/locked/home"
mkdir -p "$HOME"
as_user=()
if [ "$(id -u)" = 0 ]; then
    # root writes anywhere: the run goes as nobody, over folders it may read.
    chmod 755 "$work" "$work/locked" "$work/sys"
    chmod -R a+rX "$src" 2>/dev/null
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    chmod 555 "$HOME"
fi
tool_log=$work/tool-args
: >"$tool_log"
chmod 666 "$tool_log"
rm -f "$build/db/toxbase-dbtool"
cat >"$build/db/toxbase-dbtool" <<TOOL
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$tool_log"
exec "$dbtool" "\$@"
TOOL
chmod 755 "$build/db/toxbase-dbtool" "$build" "$build/db" "$build/src" "$build/src/shell"
rm -f "$PROBE_OUT"
QT_QPA_PLATFORM=offscreen PROBE_SQL="SELECT 1" "${as_user[@]}" "$src/scripts/run" >"$work/out" 2>&1
check "the run fails" test "$?" -ne 0
check "it says so in Russian" grep -qF "не удалось создать папку данных «$HOME/.local/share/toxbase»" "$work/out" ||
    cat "$work/out"
check "it names the folder it may not write" grep -qF "нет права записи в папку «$HOME»" "$work/out"
check "no English error of a tool" test -z "$(grep -E 'mkdir|cannot|Permission' "$work/out")"
check "the message is asked for as a window" grep -qF -- "--show-error не удалось создать папку данных" "$tool_log"
check "the program is not started" test ! -e "$PROBE_OUT"
ln -sf "$dbtool" "$build/db/toxbase-dbtool"

checks_done
