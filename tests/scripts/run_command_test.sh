#!/bin/sh
# SPDX-License-Identifier: MIT
# The run command (run.sh): in a copy of the project's scripts whose build is
# already done (a `make` on PATH that does nothing, build/kaldorex the program
# under test or a stand-in that reports its arguments), each case checks what
# reaches the program, what run.sh says and the status it ends with.
# Usage: run_command_test.sh PROJECT_DIR PROGRAM
set -u
project=${1:?usage: run_command_test.sh PROJECT_DIR PROGRAM}
program=${2:?usage: run_command_test.sh PROJECT_DIR PROGRAM}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

copy=$work/project
mkdir -p "$copy/scripts" "$copy/build" "$work/bin"
cp "$project/run.sh" "$copy/"
cp "$project/scripts/need-packages" "$project/scripts/packages" "$project/scripts/demo-tree" "$copy/scripts/"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/make"
chmod +x "$work/bin/make"
# The test runs with no drive mapped unless a case maps one.
for v in $(env | sed -n 's/^\(KALDOREX_DRIVE_[^=]*\)=.*/\1/p'); do unset "$v"; done
PATH=$work/bin:$PATH
export PATH

# A stand-in program that reports its arguments, its drive mapping and its
# process id, and ends with the status in STANDIN_STATUS.
standin() {
  rm -f "$copy/build/kaldorex"  # a link to the program under test: never write through it
  cat > "$copy/build/kaldorex" <<'EOS'
#!/bin/sh
printf 'args:'; for a in "$@"; do printf ' [%s]' "$a"; done; printf '\n'
echo "drive C: ${KALDOREX_DRIVE_C-unset}"
echo "notice: ${KALDOREX_NOTICE-unset}"
echo "pid $$"
exit "${STANDIN_STATUS:-0}"
EOS
  chmod +x "$copy/build/kaldorex"
}

# 1. No drive mapped: the real program on the demo tree, the set-up answers
# typed in, reaches a launch of the demo WCFILE.
ln -sf "$program" "$copy/build/kaldorex"
printf 'kta5\r0\re' > "$work/answers"
(cd "$work" && "$copy/run.sh" < "$work/answers" > "$work/out" 2> "$work/err")
status=$?
[ "$status" = 0 ] || fail "demo start: status $status, not 0"
grep -aq "WCFILE in $copy/build/demo/WC30" "$work/out" || fail "demo start: no launch of the demo WCFILE"
grep -aq 'Please enter your WC HOME directory: WC30' "$work/out" || fail "demo start: WC30 not typed in"
[ "$(grep -c '' "$work/err")" = 1 ] && grep -q '^run.sh: on the demo tree .*KALDOREX_DRIVE_C=' "$work/err" ||
  { fail "demo start: standard error is not the one line about the demo tree:"; cat "$work/err"; }
for u in MAKEWILD MAKEQUES MKWCTEXT WCDRAW WCFILE WCMODEM WCRENUM WCREPAIR WCPRO; do
  [ -x "$copy/build/demo/WC30/$u" ] || fail "demo tree: no stand-in $u"
done

# 2. The demo tree is made once: a second run leaves it as it is.
touch "$copy/build/demo/WC30/kept"
standin
"$copy/run.sh" > "$work/out" 2> "$work/err"
[ -e "$copy/build/demo/WC30/kept" ] || fail "second run: the demo tree was made again"

# 3. Arguments go to the program after the typed-in answers; run.sh becomes
# the program (the same process), so its status is the program's.
STANDIN_STATUS=3 "$copy/run.sh" --help --drive D: > "$work/out" 2> "$work/err" &
pid=$!
wait "$pid"
status=$?
[ "$status" = 3 ] || fail "arguments: status $status, not the program's 3"
grep -qx "pid $pid" "$work/out" || fail "arguments: the program is not run.sh's own process"
grep -qx 'args: \[--home\] \[WC30\] \[--drive\] \[C:\] \[--help\] \[--drive\] \[D:\]' "$work/out" ||
  { fail "arguments: the program got other arguments:"; cat "$work/out"; }
grep -qx "drive C: $copy/build/demo" "$work/out" || fail "arguments: C: is not the demo tree"
# The line about the demo tree is the program's to say, not run.sh's.
grep -q "^notice: run.sh: on the demo tree $copy/build/demo .*KALDOREX_DRIVE_C=" "$work/out" ||
  { fail "arguments: the program is not handed the line about the demo tree:"; cat "$work/out"; }
[ -s "$work/err" ] && { fail "arguments: run.sh said something itself:"; cat "$work/err"; }

# 4. A drive mapped: that tree, the arguments and nothing added, nothing said.
KALDOREX_DRIVE_C=/srv/bbs STANDIN_STATUS=1 "$copy/run.sh" --home WC30 > "$work/out" 2> "$work/err"
status=$?
[ "$status" = 1 ] || fail "mapped drive: status $status, not the program's 1"
grep -qx 'args: \[--home\] \[WC30\]' "$work/out" || { fail "mapped drive: other arguments:"; cat "$work/out"; }
grep -qx 'drive C: /srv/bbs' "$work/out" || fail "mapped drive: C: is not /srv/bbs"
grep -qx 'notice: unset' "$work/out" || fail "mapped drive: the program is handed a notice"
[ -s "$work/err" ] && { fail "mapped drive: run.sh said something:"; cat "$work/err"; }
KALDOREX_DRIVE_E=/srv/e "$copy/run.sh" > "$work/out" 2> "$work/err"
grep -qx 'args:' "$work/out" && grep -qx 'drive C: unset' "$work/out" ||
  { fail "another letter mapped: something was added:"; cat "$work/out"; }

[ "$failures" = 0 ] && echo "run command: every case passed"
[ "$failures" = 0 ]
