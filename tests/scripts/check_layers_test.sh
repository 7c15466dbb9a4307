#!/usr/bin/env bash
# scripts/check-layers on small trees: every kind of upward include is reported with its file,
# line and include, and fails the check; includes down the layers and from tests pass.
set -uo pipefail
check="$1/scripts/check-layers"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# tree NAME FILE=INCLUDE...: a tree whose files each hold one include.
tree() {
  local dir="$work/$1"
  shift
  for entry in "$@"; do
    local file="${entry%%=*}"
    mkdir -p "$dir/$(dirname "$file")"
    printf '#include <vector>\n\n#include "%s"\n' "${entry#*=}" >>"$dir/$file"
  done
  echo "$dir"
}

clean=$(tree clean shell/main.cpp=editor/leveleditor.h shell/a.cpp=shell/general/general.h \
  editor/b.cpp=widgets/canvas.h editor/c.cpp=shell/general/clock.h widgets/d.cpp=vela/vela.h \
  vela/e.cpp=shell/general/clock.h shell/general/f.cpp=shell/general/general.h \
  tests/g.cpp=shell/shell.h editor/formats/h.cpp=editor/tile_grid.h)
out=$(bash "$check" "$clean") || fail "a tree that keeps the layers is refused: $out"

for row in "editor/a.cpp=shell/shell.h:editor may not include shell" \
  "widgets/a.cpp=editor/leveleditor.h:widgets may not include editor" \
  "widgets/a.h=shell/tilesheets.h:widgets may not include shell" \
  "vela/a.cpp=widgets/frame.h:vela may not include widgets" \
  "shell/general/a.cpp=vela/vela.h:general may not include vela" \
  "shell/general/a.cpp=shell/settings.h:general may not include shell" \
  "editor/formats/a.cpp=shell/layout.h:editor may not include shell"; do
  entry="${row%%:*}"
  why="${row#*:}"
  file="${entry%%=*}"
  dir=$(tree "bad$RANDOM" "$entry")
  out=$(bash "$check" "$dir")
  status=$?
  [ $status -eq 1 ] || fail "$entry: exit $status, not 1"
  expected="$file:3: includes \"${entry#*=}\": $why"
  [ "$out" = "$expected" ] || fail "$entry: said '$out', not '$expected'"
done

# A name without a folder is the file beside the including one.
dir=$(tree beside editor/a.cpp=b.h editor/b.h=vela/vela.h widgets/c.cpp=d.h)
: >"$dir/widgets/d.h"
out=$(bash "$check" "$dir") || fail "includes beside the file are refused: $out"

[ $failures -eq 0 ] && echo "check-layers: all cases passed"
exit $((failures > 0))
