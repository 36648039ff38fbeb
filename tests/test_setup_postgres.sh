#!/usr/bin/env bash
# scripts/setup-postgres against the test cluster of scripts/pg-cluster: the
# database, the desk roles and their rights, the data source appended to the
# user's file and never rewritten, and a second run that only adds users.
#   test_setup_postgres.sh SOURCE_DIR TOXBASE_DBTOOL
set -uo pipefail
src=$1
export TOXBASE_DBTOOL=$2
if [ -z "${TOXBASE_TEST_PG_HOST:-}" ]; then
    echo "skipped: TOXBASE_TEST_PG_HOST is not set (no test cluster, see scripts/pg-cluster)"
    exit 77
fi

. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
fails() { ! "$@"; }

work=$(mktemp -d)
tag=$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')
db=toxbase_setup_$tag
u1=ivanova_$tag u2=petrov_$tag u3=sidorov_$tag
pw1=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
pw2=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
pw3=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
admin=(psql -X -q -At -h "$TOXBASE_TEST_PG_HOST" -p "$TOXBASE_TEST_PG_PORT" -U postgres)
cleanup() {
    "${admin[@]}" -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1
    for u in "$u1" "$u2" "$u3"; do
        "${admin[@]}" -d postgres -c "DROP ROLE IF EXISTS $u" >/dev/null 2>&1
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The user's own file already holds another data source.
export HOME=$work/home
mkdir -p "$HOME"
unset ODBCINI
export ODBCSYSINI=$work/sys
mkdir -p "$ODBCSYSINI"
printf '[other]\nDriver=/nonexistent/driver.so\nDatabase=keep-me\n' >"$HOME/.odbc.ini"

setup() {
    "$src/scripts/setup-postgres" --host "$TOXBASE_TEST_PG_HOST" --port "$TOXBASE_TEST_PG_PORT" \
        --database "$db" "$@" </dev/null >"$work/out" 2>&1
}
sql_as() { # user password statement: runs it through the user's data source
    # The driver manager finds the home folder through the password file,
    # not HOME: name the file.
    # isql exits 0 when a statement fails, so its output tells.
    printf '%s\n' "$3" | ODBCINI=$HOME/.odbc.ini isql -b -v toxbase "$1" "$2" >"$work/isql" 2>&1 &&
        ! grep -q 'ERROR' "$work/isql"
}

# Passwords come from the environment: one for one user, one for the rest.
export "TOXBASE_PASSWORD_$(printf '%s' "$u1" | tr '[:lower:]' '[:upper:]')=$pw1"
TOXBASE_DESK_PASSWORD=$pw2 check "first run succeeds" setup --demo "$u1" "$u2"
[ "$failed" -eq 0 ] || cat "$work/out"

check "the user is told how the program finds it" grep -qF "ODBCINI=$HOME/.odbc.ini" "$work/out"
check "the other data source is kept" grep -q '^Database=keep-me$' "$HOME/.odbc.ini"
check "one [toxbase] entry is appended" test "$(grep -c '^\[toxbase\]' "$HOME/.odbc.ini")" = 1
check "the entry names the database" grep -q "^Database=$db\$" "$HOME/.odbc.ini"
check "the entry carries no account" fails grep -qiE '^(Username|UID|Password|PWD)=' "$HOME/.odbc.ini"
check "demo data loaded" test "$("${admin[@]}" -d "$db" -c 'SELECT count(*) FROM T')" -gt 250
check "database is UTF8" test "$("${admin[@]}" -d postgres -c "SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname='$db'")" = UTF8
check "lower() folds Cyrillic there" test "$("${admin[@]}" -d "$db" -c "SELECT lower('ЁЖ АЛКОГОЛЬ')")" = "ёж алкоголь"
check "users are in toxbase_desk" test "$("${admin[@]}" -d postgres -c "SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member JOIN pg_roles g ON g.oid = m.roleid WHERE g.rolname = 'toxbase_desk' AND r.rolname IN ('$u1', '$u2')")" = 2
check "users cannot create roles or databases" test "$("${admin[@]}" -d postgres -c "SELECT count(*) FROM pg_roles WHERE rolname IN ('$u1', '$u2') AND NOT rolsuper AND NOT rolcreatedb AND NOT rolcreaterole AND rolcanlogin")" = 2

# What a desk can do through its data source, with its own password only.
check "$u1 reads the register" sql_as "$u1" "$pw1" "SELECT count(*) FROM T"
check "$u2 writes a case" sql_as "$u2" "$pw2" "INSERT INTO T (ФИО_больного) VALUES ('Проверка')"
check "$u2 changes and deletes it" sql_as "$u2" "$pw2" "DELETE FROM T WHERE ФИО_больного = 'Проверка'"
check "$u1 cannot create a table" fails sql_as "$u1" "$pw1" "CREATE TABLE чужая (x integer)"
check "... refused for want of rights" grep -q "permission denied" "$work/isql"
check "$u1 cannot drop a table" fails sql_as "$u1" "$pw1" "DROP TABLE акты"
check "... refused for want of ownership" grep -q "must be owner" "$work/isql"
check "a wrong password is refused" fails sql_as "$u1" "${pw1}x" "SELECT 1"
check "the passwords are stored as SCRAM" test "$("${admin[@]}" -d postgres -c "SELECT count(*) FROM pg_authid WHERE rolname IN ('$u1', '$u2') AND rolpassword LIKE 'SCRAM-SHA-256%'")" = 2

# A large register goes into this same database, through the desk's data
# source and login: the tables are kept, the cases added.
cases_before=$("${admin[@]}" -d "$db" -c 'SELECT count(*) FROM T')
check "dbtool adds cases to it" env ODBCINI="$HOME/.odbc.ini" "$TOXBASE_DBTOOL" --dsn toxbase --user "$u2" \
    --password "$pw2" --schema "$src/db/schema.sql" --cases 1000
check "... all of them" test "$("${admin[@]}" -d "$db" -c 'SELECT count(*) FROM T')" = $((cases_before + 1000))
check "... over the demo's diagnoses" test "$("${admin[@]}" -d "$db" -c 'SELECT count(*) FROM T WHERE Код_болезни NOT IN (SELECT ID FROM diagnoz)')" = 0

# A second run leaves the database and the data source alone and adds users.
before=$(md5sum <"$HOME/.odbc.ini")
TOXBASE_DESK_PASSWORD=$pw3 check "second run succeeds" setup "$u2" "$u3"
check "the data source file is unchanged" test "$(md5sum <"$HOME/.odbc.ini")" = "$before"
check "the data is unchanged" test "$("${admin[@]}" -d "$db" -c 'SELECT count(*) FROM T')" -gt 250
check "a known user keeps the password" sql_as "$u2" "$pw2" "SELECT 1"
check "the new user gets in" sql_as "$u3" "$pw3" "SELECT count(*) FROM склад"

# No terminal and no password in the environment: refused, no role made.
unset "TOXBASE_PASSWORD_$(printf '%s' "$u1" | tr '[:lower:]' '[:upper:]')"
"${admin[@]}" -d postgres -c "DROP ROLE $u1" >/dev/null
check "no password, no user" fails setup "$u1"
check "the refusal says why" grep -q "TOXBASE_DESK_PASSWORD" "$work/out"
check "and no role was made" test "$("${admin[@]}" -d postgres -c "SELECT count(*) FROM pg_roles WHERE rolname = '$u1'")" = 0

checks_done
