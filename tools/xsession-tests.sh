#!/usr/bin/env bash
# What the tests job runs under a real X server with a window manager (tools/xsession.sh): the
# reference host's tests, with its windows on X, the X session test among them (real X input:
# the bar and the focus, closing during a run, the list by keyboard), and the scripted session.
# Screenshots go to the given folder.
#   tools/xsession-tests.sh BUILD_DIR SHOTS_DIR
set -uo pipefail

build=$1
shots=$2
mkdir -p "$shots"
export TARVIK_X_SHOTS="$shots"
failed=0

run() { # name, command...
    local name=$1; shift
    local start=$SECONDS
    local log="$shots/$name.log"
    if timeout 180 "$@" >"$log" 2>&1; then
        echo "xsession: $name passed ($((SECONDS - start)) s)"
    else
        echo "xsession: $name FAILED ($((SECONDS - start)) s):"
        grep -v -e '^QDEBUG' -e 'QCssParser' "$log" | tail -n 60
        failed=1
    fi
}

for test in "$build"/host/host_tst_*/host_tst_*; do
    [ -x "$test" ] || continue
    case "$test" in
        # Its children are the host in window mode, which on a display answers a bad plugin with a
        # message box for a person to close: a loading test, run headless in the plain stage.
        *host_tst_pluginloading) continue ;;
    esac
    run "$(basename "$test")" "$test"
done
run scripted-session "$build/host/host" --demo --output "$shots/demo"

exit $failed
