# shellcheck shell=bash
# Sourced by the tests written in shell: counted checks, and a probe that
# stands in for the program, reporting what it was given and reading the data
# source through the driver manager, as the program does.

passed=0 failed=0
check() { # description, then the command that must succeed
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $what"
        return 1
    fi
}
skip() { echo "SKIP: $*"; }
# The line that ends a test: its counts, and its status.
checks_done() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# The probe as the program file $1. It writes to $PROBE_OUT, running the
# statement in $PROBE_SQL on the "toxbase" data source.
write_probe() {
    rm -f "$1"
    cat >"$1" <<'PROBE'
#!/usr/bin/env bash
# Stands in for the program: what it was given, and what the data source holds.
{
    printf 'ODBCINI=%s\n' "${ODBCINI:-}"
    printf 'args=%s\n' "$*"
    printf '%s\n' "$PROBE_SQL" | isql -b -v -d, toxbase
} >"$PROBE_OUT" 2>&1
PROBE
    chmod +x "$1"
}
probe_says() { grep -qxF "$1" "$PROBE_OUT"; }
probe_count() { # the number the probe's count(*) printed
    grep -E '^[0-9]+$' "$PROBE_OUT" | head -n 1
}
probe_counts_over() {
    local n
    n=$(probe_count)
    [ -n "$n" ] && [ "$n" -gt "$1" ]
}
