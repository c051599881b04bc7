#!/usr/bin/env bash
# run-test.sh [--xvfb] TEST [ARGS...]
# Runs one test in a fresh private home (HOME, XDG folders, runtime folder), removed afterwards, and
# with a session bus of its own, so tests never see the user's settings, documents, sockets or bus,
# nor each other's. With --xvfb it gets an X server of its own (1920x1080, 24 bits) on a display that
# the server picks itself among those free (-displayfd): no fixed number that parallel tests, another
# build tree tested at the same time or a server left over from an earlier run could hold.
#
# Everything the test starts ends with it: its X server, window managers, helper programs, programs it
# had started detached, whether it passed, failed, timed out or was stopped by a signal. Every process
# of the run carries LUMIDESK_TEST_RUN (the run's folder) in its environment, and the test runs in a
# process group of its own; whatever of either is still there once the test has ended is sent SIGTERM,
# then SIGKILL. On a timeout ctest kills this script with SIGKILL, which nothing here sees: a guard
# outside the script's process tree waits for it to go and then ends what is left.
#
# A test passes only when it passed, skipped nothing and no sanitizer found anything:
# - a QSKIP fails the test unless the test and function are allowed below;
# - in a sanitizer build every AddressSanitizer, LeakSanitizer or UBSan report fails it, also one from
#   a helper program the test started (reports go to files here, so none is lost in a child's output).
#   LeakSanitizer looks only where the test asks for it (LUMIDESK_LEAK_CHECKS=1, which LEAK_CHECKS of
#   lumidesk_add_test sets), with the suppressions of lsan.supp beside this script: elsewhere the
#   singletons and Qt's platform plug-ins left at exit would fail every test that passed.
set -u

# Skips that may happen. One entry per line: "<test executable> <test function>" (the function may be
# a shell pattern such as "*"), with the reason as a comment. Keep it short: each entry is a test that
# does not run. Anything a dependency in scripts/install-deps provides is no reason to skip.
allowed_skips=(
    "tst_analytics_googleanalytic notSentWithoutEndpointOrProperty"  # builds that set a property id
    "tst_drawletapp_capturepopup layerTakesTheKeysOnlyForAPress"  # mutter's row: its attention mark, still open
)

# Whether the process runs (a zombie has ended, only its parent has not heard of it yet); sets
# process_group to its process group.
running() {
    local fields state
    read -r fields 2>/dev/null <"/proc/$1/stat" || return 1
    # The command name, in parentheses, may hold blanks: the fields after it are state, parent, group.
    read -r state _ process_group _ <<<"${fields##*) }"
    case $state in Z | X) return 1 ;; esac
}

# The processes of the run still running: those that carry the run's mark, and those in the process
# group given, which catches a program that rewrote its environment (as daemons that set their title
# do).
leftovers() {
    local group=${1:-} file pid process_group
    local -A marked=()
    for file in $(grep -lzxF "LUMIDESK_TEST_RUN=$tmp" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${file#/proc/}
        marked[${pid%/environ}]=1
    done
    for file in /proc/[0-9]*; do
        pid=${file#/proc/}
        running "$pid" || continue
        if [ -n "${marked[$pid]:-}" ] || { [ -n "$group" ] && [ "$process_group" = "$group" ]; }; then
            echo "$pid"
        fi
    done
}

# Ends what is left of the run: SIGTERM, so that programs can close their files and connections, and
# after 5 s SIGKILL. Looks again each time, as a program that is ending may still start another.
end_run() {
    local group=${1:-} signal=TERM pids round
    for ((round = 0; round < 60; ++round)); do
        pids=$(leftovers "$group")
        [ -n "$pids" ] || return 0
        [ "$round" -lt 50 ] || signal=KILL
        # shellcheck disable=SC2086 # one argument per process
        kill -s "$signal" $pids 2>/dev/null
        sleep 0.1
    done
}

# A test that hangs is stopped shortly before ctest's own timeout, which would kill this script without
# a word: first the state of every process of the run (a window manager left stopped shows as T) and
# where each thread of the test stands go to the log.
watch_for_hang() {
    local executable=$1 pid=$2 limit=$(($3 > 30 ? $3 - 10 : $3 * 2 / 3)) process
    timeout "$limit" tail -s 1 --pid="$pid" -f /dev/null && return
    running "$pid" || return
    echo "$limit" >"$tmp/hung"
    echo "run-test.sh: $(basename "$executable") still runs after $limit s. The processes of the run:"
    ps -o pid=,stat=,etime=,args= -p "$(leftovers "$group" | paste -sd,)" 2>/dev/null | cut -c1-160 | sed 's/^/  /'
    if command -v gdb >/dev/null; then
        for process in $(leftovers "$group"); do
            [ "$(readlink "/proc/$process/exe" 2>/dev/null)" = "$(readlink -f "$executable")" ] || continue
            echo "run-test.sh: the threads of $process:"
            gdb -q -batch -p "$process" -ex "thread apply all bt 30" 2>/dev/null | grep -E '^(Thread|#)' | cut -c1-200
        done
    fi
    kill -s KILL -- "-$pid" 2>/dev/null
}

# The guard: started outside the runner's process tree, it waits for the runner to go, however it
# went, then ends what is left of the run and removes its folder.
if [ "${1:-}" = "--guard" ]; then
    tmp=$3
    tail -s 0.5 --pid="$2" -f /dev/null
    end_run "$(cat "$tmp/group" 2>/dev/null)"
    rm -rf "$tmp"
    exit 0
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/lumidesk-test.XXXXXX")
group=
finish() {
    local status=$?
    # The pictures a failing test saved for its message outlive the run's folder.
    if [ "$status" != 0 ] && compgen -G "$tmp/*.png" >/dev/null; then
        local kept=${LUMIDESK_BINARY_DIR:-$PWD}/Testing/failed-pictures
        mkdir -p "$kept" && cp "$tmp"/*.png "$kept"/ && echo "run-test.sh: the failure's pictures are kept in $kept" >&2
    fi
    end_run "$group"
    rm -rf "$tmp"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
setsid -f "$BASH" "$0" --guard "$$" "$tmp" </dev/null >/dev/null 2>&1

export HOME=$tmp/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$tmp/run
export TMPDIR=$tmp
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$HOME/Documents"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Options given from outside come after the defaults and win; the report files are always ours.
reports=$tmp/sanitizer-reports
mkdir "$reports"
leaks=0
lsan=print_suppressions=0 # the count of suppressed leaks is no finding: a report file means a finding
if [ "${LUMIDESK_LEAK_CHECKS:-0}" = 1 ]; then
    leaks=1
    # Full stacks, so that the suppressions find Qt's libraries in them.
    lsan+=":suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:fast_unwind_on_malloc=0"
fi
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=$leaks:${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$reports/ubsan"
export LSAN_OPTIONS="$lsan${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Starts the X server, and sets DISPLAY and XAUTHORITY for the test. The server writes the number of
# the display it took once it accepts connections. It is not reset when its last client goes: a test
# that connects again (a second application, a tool after the program) would find it refusing while it
# resets, for longer the busier the machine.
start_x_server() {
    local cookie number
    export XAUTHORITY=$tmp/Xauthority
    cookie=$(mcookie)
    # The server takes the cookies of every entry of its file, whatever display the entry names. The
    # file exists first, or xauth says it does not.
    : >"$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add :0 . "$cookie" || return 1
    mkfifo "$tmp/display"
    LUMIDESK_TEST_RUN=$tmp Xvfb -displayfd 3 -noreset -auth "$XAUTHORITY" -screen 0 1920x1080x24 -nolisten tcp \
        3>"$tmp/display" </dev/null >"$tmp/xvfb.log" 2>&1 &
    read -r -t 60 number <"$tmp/display"
    case $number in '' | *[!0-9]*) return 1 ;; esac
    xauth -q -f "$XAUTHORITY" remove :0 && xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie" || return 1
    export DISPLAY=:$number
}

if [ "${1:-}" = "--xvfb" ]; then
    shift
    if ! start_x_server; then
        echo "FAIL!  : run-test.sh: the X server did not start"
        cat "$tmp/xvfb.log" 2>/dev/null
        exit 1
    fi
fi
test_name=$(basename "$1")

# Each test has a session bus of its own, as a desktop session has one. Without it, the first program
# that asks for the bus (Qt's accessibility bridge does at the first window) launches one through
# dbus-launch: a fork of a threaded process, whose child a sanitizer build can deadlock in before its
# exec (the sanitizer's allocator lock, held by another thread at the fork), and the program with it.
# A session of its own makes the test the leader of a process group of its own.
mkfifo "$tmp/stream"
tee "$tmp/output" <"$tmp/stream" &
tee_pid=$!
LUMIDESK_TEST_RUN=$tmp setsid dbus-run-session -- "$@" >"$tmp/stream" 2>&1 &
test_pid=$!
group=$test_pid
echo "$group" >"$tmp/group"
if [ -n "${LUMIDESK_TEST_TIMEOUT:-}" ]; then
    watch_for_hang "$1" "$test_pid" "$LUMIDESK_TEST_TIMEOUT" &
    watchdog_pid=$!
fi
# (Quiet about a test the watchdog killed: it says so itself.)
{ wait "$test_pid"; } 2>/dev/null
status=$?
if [ -n "${watchdog_pid:-}" ]; then
    kill "$watchdog_pid" 2>/dev/null
    wait "$watchdog_pid" 2>/dev/null
    if [ -e "$tmp/hung" ]; then
        echo "FAIL!  : run-test.sh: $test_name still ran $(cat "$tmp/hung") s after it started, and was stopped"
        status=1
    fi
fi

# What the test left running, less the X server and the bus this script gave it (and a process that
# is just ending: its command line is gone).
left=()
for pid in $(leftovers "$group"); do
    command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)
    case $command in '' | Xvfb\ -displayfd* | dbus-daemon\ *) ;; *) left+=("$pid ${command:0:100}") ;; esac
done
end_run "$group"
# The output is whole once nothing of the run holds the stream; something that did not end in 5 s
# must not hold up the result.
for ((round = 0; round < 50; ++round)); do
    running "$tee_pid" || break
    sleep 0.1
done
kill "$tee_pid" 2>/dev/null
wait "$tee_pid"
if [ ${#left[@]} -gt 0 ]; then
    echo "run-test.sh: ended what $test_name left running:"
    printf '  %s\n' "${left[@]}"
fi

for report in "$reports"/*; do
    [ -e "$report" ] || continue
    echo "FAIL!  : sanitizer report $(basename "$report"):"
    cat "$report"
    status=1
done

allowed() {
    local entry test function
    for entry in "${allowed_skips[@]}"; do
        read -r test function <<<"$entry"
        # shellcheck disable=SC2053 # the function is a pattern on purpose
        [ "$test" = "$test_name" ] && [[ $2 == $function ]] && return 0
    done
    return 1
}

# Qt Test's plain output: "SKIP   : Class::function(data tag) reason".
while IFS= read -r function; do
    if ! allowed "$test_name" "$function"; then
        echo "FAIL!  : $test_name::$function skipped; a skip fails unless allowed in cmake/run-test.sh"
        status=1
    fi
done < <(sed -n 's/^SKIP   : [^:]*::\([A-Za-z0-9_]*\)(.*/\1/p' "$tmp/output" | sort -u)

exit "$status"
