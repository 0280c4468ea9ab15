#!/usr/bin/env bash
# The carried total is never drawn over: whole levels of the three scenes are played in the window
# under a virtual display, every frame's notes are written, and in every frame no other text's
# glyphs (the "+N" that floats off it included) and no 3D label meet the total, and no two 3D
# labels meet each other. At 540 x 960 and at a 390 x 844 phone.
#   key_number_test.sh SHOE_RUNNER CHECK_NOTES WINDOW_SCRIPTS PHONE_SCRIPTS OUT_DIR
set -euo pipefail
exe=$1 check=$2 scenarios=$3 phones=$4 out=$5
mkdir -p "$out"
cd "$out"
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
display=(xvfb-run -a -s "-screen 0 1280x1024x24")

run() {  # NAME SIZE SCRIPT
  rm -f "$1.notes"
  "${display[@]}" "$exe" --script "$3" --fast --mute --window "$2" --notes-log "$1.notes"
  # A level shows the total for 20 seconds and more.
  "$check" "$1.notes" --expect-clear counter --expect-frames 1200 --expect-labels-apart
}
run gameplay_540x960 540x960 "$scenarios/window_level.scn"
run gameplay_390x844 390x844 "$scenarios/window_level.scn"
run evolution_390x844 390x844 "$phones/evolution_win.scn"
run chase_540x960 540x960 "$phones/chase_escaped.scn"
echo "the total is clear in every frame; notes in $out"
