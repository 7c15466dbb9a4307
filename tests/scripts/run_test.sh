#!/usr/bin/env bash
# ./run on a machine where nothing is installed or built yet, then again once everything is in
# place, then with a build that fails. A copy of ./run and scripts/install-deps works in a
# temporary folder; apt, dpkg, id and cmake are stand-ins that say what the real ones would say,
# so that nothing is installed and nothing is built.
set -uo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir -p "$work/tree/scripts" "$work/bin" "$work/cwd"
cp "$source_dir/run" "$work/tree/run"
cp "$source_dir/scripts/install-deps" "$work/tree/scripts/install-deps"

# Packages count as installed once the stand-in apt-get has "installed" them.
cat >"$work/bin/dpkg-query" <<STUB
#!/bin/sh
if [ -f "$work/installed" ]; then echo "install ok installed"; else echo "unknown ok not-installed"; fi
STUB
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
[ "\$1" = update ] && exit 0
for p in "\$@"; do case "\$p" in -*|install) ;; *) echo "Setting up \$p ..." ;; esac; done
touch "$work/installed"
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo 0
STUB
# Configuring writes the cache; the first build prints make's lines and makes the program (a
# script that prints its arguments), later builds have nothing to do.
cat >"$work/bin/cmake" <<STUB
#!/bin/sh
if [ "\$1" = "-S" ]; then mkdir -p "\$4" && touch "\$4/CMakeCache.txt"; echo "-- Configuring done"; exit 0; fi
build="\$2"
if [ -f "$work/broken" ]; then
  echo "[ 40%] Building CXX object shell/CMakeFiles/tilvane_shell.dir/window.cpp.o"
  echo "window.cpp:12:3: error: expected ';' before '}' token"
  exit 2
fi
if [ -x "\$build/shell/tilvane" ]; then
  echo "Consolidate compiler generated dependencies of target tilvane_shell"
  echo "[ 97%] Built target tilvane_shell"
  echo "[100%] Built target tilvane"
  exit 0
fi
echo "[  1%] Embedding toggle_solids.png"
echo "[ 43%] Building CXX object vela/CMakeFiles/vela.dir/runtime.cpp.o"
echo "[ 43%] Built target tilvane_assets"
echo "[100%] Linking CXX executable tilvane"
echo "[100%] Built target tilvane"
mkdir -p "\$build/shell"
printf '#!/bin/sh\necho "tilvane \$*"\n' >"\$build/shell/tilvane"
chmod +x "\$build/shell/tilvane"
STUB
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH"

run() { (cd "$work/cwd" && "$work/tree/run" "$@" >"$work/out" 2>"$work/err"); }
# The lines of standard error that match these patterns, in this order.
in_order() {
  local at=0 line
  for pattern in "$@"; do
    line=$(tail -n +"$((at + 1))" "$work/err" | grep -n -m1 -E -- "$pattern" | cut -d: -f1)
    [ -n "$line" ] || return 1
    at=$((at + line))
  done
}

# First: install, configure, build with the build's own lines, start.
run -load map.qv2 || fail "the first run failed: $(cat "$work/err")"
in_order "^run: installing" "^install-deps: installing .*openbox" "^Setting up xvfb" \
  "^run: configuring" "^run: building" "^  \[ 43%\] Building CXX object vela" \
  "^  \[100%\] Linking CXX executable tilvane" "^run: starting" ||
  fail "the first run did not say what it did, in order:"$'\n'"$(cat "$work/err")"
grep -q "Built target" "$work/err" && fail "the first run showed make's 'Built target' lines"
[ "$(cat "$work/out")" = "tilvane -load map.qv2" ] || fail "the first run started $(cat "$work/out")"

# Again: everything is in place, so nothing is said before the program starts.
run -load map.qv2 || fail "the second run failed: $(cat "$work/err")"
[ -s "$work/err" ] && fail "the second run was not quiet:"$'\n'"$(cat "$work/err")"
[ "$(cat "$work/out")" = "tilvane -load map.qv2" ] || fail "the second run started $(cat "$work/out")"

# With the sample tiles beside the script they are given to the editor, but not to the options
# that are recognised only as the first argument.
mkdir -p "$work/tree/assets/sample"
run map.qv2 || fail "the run with a map failed: $(cat "$work/err")"
[ "$(cat "$work/out")" = "tilvane -tiles $work/tree/assets/sample map.qv2" ] ||
  fail "the run with a map started $(cat "$work/out")"
run --version || fail "the run with --version failed: $(cat "$work/err")"
[ "$(cat "$work/out")" = "tilvane --version" ] || fail "--version was not first: $(cat "$work/out")"

# A build that fails shows the build's whole output and starts nothing.
rm -rf "$work/tree/build-release/shell"
touch "$work/broken"
run && fail "a failed build was not reported as a failure"
grep -q "error: expected ';'" "$work/err" || fail "a failed build did not show its error"
[ -s "$work/out" ] && fail "a failed build started the program"

exit $((failures > 0))
