#!/bin/sh
# The Wine runner tries a run again only when Wine never started the
# program, never when the program ran and failed. Runs it with stubs of
# wine, wineserver and setarch first on PATH; each call of the stub wine
# takes the next line of a plan, "STATUS|STDOUT|STDERR", and counts itself.
#
#   run_under_wine_test.sh PATH_OF_RUN_UNDER_WINE
set -eu
runner=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/prefix"

cat >"$scratch/bin/wine" <<'EOF'
#!/bin/sh
case "$1" in
wineboot) touch "$WINEPREFIX/system.reg"; exit 0 ;;
cmd) exit 0 ;;
esac
n=$(($(cat "$STUB_DIR/runs") + 1))
echo "$n" >"$STUB_DIR/runs"
line=$(sed -n "${n}p" "$STUB_DIR/plan")
printf '%s' "$(echo "$line" | cut -d'|' -f2)"
printf '%s' "$(echo "$line" | cut -d'|' -f3)" >&2
exit "$(echo "$line" | cut -d'|' -f1)"
EOF
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/wineserver"
# setarch ARCH -R COMMAND...: runs the command, or refuses as a container may.
cat >"$scratch/bin/setarch" <<'EOF'
#!/bin/sh
[ "$STUB_FIXED" = yes ] || exit 1
shift 2
exec "$@"
EOF
chmod +x "$scratch/bin/wine" "$scratch/bin/wineserver" "$scratch/bin/setarch"

failures=0
# check NAME FIXED PLAN WANT_STATUS WANT_STDOUT WANT_STDERR WANT_RUNS
check() {
    printf '%s' "$3" | tr ';' '\n' >"$scratch/plan"
    echo 0 >"$scratch/runs"
    status=0
    PATH="$scratch/bin:$PATH" STUB_DIR=$scratch STUB_FIXED=$2 WINEPREFIX=$scratch/prefix \
        "$runner" program.exe >"$scratch/out" 2>"$scratch/err" || status=$?
    got="$status|$(cat "$scratch/out")|$(cat "$scratch/err")|$(cat "$scratch/runs")"
    want="$4|$5|$6|$7"
    if [ "$got" != "$want" ]; then
        echo "$1: got '$got', want '$want'"
        failures=$((failures + 1))
    fi
}

lost='wine client error:0: recvmsg: Connection reset by peer'
check "lost connection, then a run" yes "1||$lost;0|ok|" 0 ok "" 2
check "lost connection every time" yes "1||$lost;1||$lost;1||$lost" 1 "" "$lost" 3
check "program failed on its own" yes "3||boom;0|ok|" 3 "" boom 1
check "lost connection after output" yes "1|half|$lost;0|ok|" 1 half "$lost" 1
check "lost connection of a running thread" yes "1||wine client error:2c: write: Broken pipe;0|ok|" \
    1 "" "wine client error:2c: write: Broken pipe" 1
check "silent status 1 at fixed addresses" yes "1||;0|ok|" 1 "" "" 1
check "silent status 1 at random addresses" no "1||;0|ok|" 0 ok "" 2
check "silent status 2 at random addresses" no "2||;0|ok|" 2 "" "" 1
check "output passes through" yes "0|out|err" 0 out err 1

[ "$failures" -eq 0 ]
