#!/usr/bin/env bash
# Saves a picture of the main window after a check of three accounts (the
# second failing), drawn on a virtual X display, for a reader to look at.
#   tests/ui/screenshot.sh [build folder] [output PNG]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
out="${2:-$build/quenfold-after-check.png}"
test_program="$build/tests/ui/ui_check_dialog"
if [ ! -x "$test_program" ]; then
  echo "Build first: $test_program is missing." >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
rm -f "$out"
QNF_SCREENSHOT="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" "$test_program" checkAllThreeAccountsSecondFails
test -s "$out"
echo "Saved $out"
