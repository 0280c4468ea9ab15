#!/usr/bin/env bash
# The window under a virtual display: a scripted level saves the start panel, a run between the
# doors and the win panel, and each picture is checked against what the frame must show. Then
# --screenshot/--at-frame on its own.
#   screenshot_test.sh SHOE_RUNNER CHECK_SCREENSHOT LEVEL_SCRIPT ADS_SCRIPT RESULTS_SCRIPT
#                      PHONE_RESULTS_SCRIPT CHASE_RESULTS_SCRIPT OUT_DIR
set -euo pipefail
exe=$1 check=$2 script=$3 ads=$4 results=$5 phoneResults=$6 chaseResults=$7 out=$8
mkdir -p "$out"
cd "$out"
rm -f start.png* run.png* win.png* frame.png* consent.png* interstitial.png* rewarded.png* \
    win_ads.png* lose_ads.png* start_*.png*

# No sound card in CI; Mesa's software rasteriser where there is no GPU.
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
display=(xvfb-run -a -s "-screen 0 1280x1024x24")

"${display[@]}" "$exe" --script "$script" --fast
"$check" start.png --expect-scene GamePlay --expect-object level_nbr_txt "LEVEL 1" \
    --expect-object taptostart "TAP TO START"
"$check" run.png --expect-scene GamePlay --expect-object counter '$' --expect-labels 4
"$check" win.png --expect-scene GamePlay --expect-object level_nbr_win_panel "LEVEL 1" \
    --expect-object next "NEXT"
# What the level sounded like up to the win panel: doors passed both ways, then the finish, the
# shoe filed into the closet and the panel, in that order.
grep -Pq "^sounds\t(door_(up|down) )*door_up .*door_down .*finish filed win $" win.png.txt

"${display[@]}" "$exe" --fresh --seed 5 --scene GamePlay --mute --window 360x640 \
    --screenshot frame.png --at-frame 20
"$check" frame.png --expect-scene GamePlay --expect-object taptostart "TAP TO START"
grep -q "^frame 20$" frame.png.txt
grep -q "^size 360 640$" frame.png.txt
# The screen scales with the window's height, its text drawn at the window's own pixel size: the
# start panel at 540 x 960 and at 1080 x 1920 (a high-density phone) is the same layout, every
# text's box and glyphs twice the size and in twice the place, none off the screen.
for size in 540x960 1080x1920; do
    "${display[@]/1280x1024x24/1200x2000x24}" "$exe" --fresh --seed 5 --scene GamePlay --mute \
        --window "$size" --screenshot "start_$size.png" --at-frame 20
done
grep -q "^size 1080 1920$" start_1080x1920.png.txt
"$check" start_1080x1920.png --expect-object taptostart "TAP TO START" \
    --expect-object title "VALUE" --expect-layout-of start_540x960.png
"$check" start_540x960.png --expect-object taptostart "TAP TO START" \
    --expect-layout-of start_1080x1920.png
# The network's screens: the consent dialog, then the cards with their format, tier and countdown.
# A full-screen ad covers everything: the menu's banner, up behind it, is not drawn.
"${display[@]}" "$exe" --script "$ads" --fast
"$check" consent.png --expect-scene Boot --expect-ad "consent form"
"$check" interstitial.png --expect-ad "fullscreen interstitial tier=high left=2" \
    --expect-no-ad banner
"$check" rewarded.png --expect-scene GamePlay --expect-ad "fullscreen rewarded tier=high left=4"
# The result panels with the medium banner: no banner meets a title or a button.
"${display[@]}" "$exe" --script "$results" --fast
"$check" win_ads.png --expect-object title "LEVEL COMPLETE!" --expect-ad "banner bottom 300x250" \
    --expect-ads-clear titles-and-buttons
"$check" lose_ads.png --expect-object title "YOU LOST" --expect-ad "banner bottom 300x250" \
    --expect-ads-clear titles-and-buttons
# The win panel's coins tinged as they landed; the second run ended on a door down and the lose
# panel.
grep -Pq "^sounds\t.* win (coin ){4,}.*door_down lose $" lose_ads.png.txt
# The same at a 390 x 844 phone (9:19.5), and the phone variants' result panels there: the
# evolution's lose and win panels, the chase's lose panel.
mkdir -p phone
(
  cd phone
  rm -f ./*.png*
  "${display[@]}" "$exe" --script "$results" --fast --window 390x844
  "${display[@]}" "$exe" --script "$phoneResults" --fast --window 390x844
  "${display[@]}" "$exe" --script "$chaseResults" --fast --window 390x844
  "$check" win_ads.png --expect-object title "LEVEL COMPLETE!" \
      --expect-ad "banner bottom 300x250" --expect-ads-clear titles-and-buttons
  "$check" lose_ads.png --expect-object title "YOU LOST" --expect-ad "banner bottom 300x250" \
      --expect-ads-clear titles-and-buttons
  "$check" evolution_lose.png --expect-scene PhoneEvolution --expect-object retry "RETRY" \
      --expect-ad "banner bottom 300x250" --expect-ads-clear titles-and-buttons
  "$check" evolution_win.png --expect-scene PhoneEvolution --expect-object next "NEXT" \
      --expect-ad "banner bottom 300x250" --expect-ads-clear titles-and-buttons
  "$check" chase_lose.png --expect-scene PhoneChase --expect-object retry "RETRY" \
      --expect-ad "banner bottom 300x250" --expect-ads-clear titles-and-buttons
)
echo "window screenshots ok in $out"
