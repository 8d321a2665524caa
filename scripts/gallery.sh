#!/usr/bin/env bash
# Takes the gallery's screenshots (docs/gallery/) with the game's own command: a page or box
# is reached by taps written into a recording (`--replay`), and the last frame is written
# with `--screenshot`, in English, Russian and Japanese (a recording plays on an English
# device: the other languages are chosen by taps in the settings' language list first).
# Usage: scripts/gallery.sh [BUILD_DIR]   (default build/window; needs the windowed build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/window}"
game="$build/app/brindlewick"
out=docs/gallery
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

# A recording of the game's start with no input of its own (its digests let it replay).
"$game" --headless --bot --runs 1 --seconds 5 --data-dir "$work/rec-home" --record "$work/base.rec" >/dev/null
grep -v -e '^event ' -e '^result ' -e '^saved ' -e '^frames ' -e '^end$' "$work/base.rec" >"$work/head.rec"

# shot NAME LANG FRAMES [FRAME X Y]...: taps at game pixels from the bottom-left, after the
# taps that choose the language ($lead frames of them).
shot() {
  local name=$1 lang=$2 frames=$(($3 + lead))
  shift 3
  local rec="$work/$name-$lang.rec" taps="$choose"
  while [ $# -ge 3 ]; do taps="$taps $(($1 + lead)) $2 $3"; shift 3; done
  { cat "$work/head.rec"; echo "frames $((frames + 10))"
    set -- $taps
    while [ $# -ge 3 ]; do echo "event $1 0 5 $2 $3"; echo "event $(($1 + 2)) 2 5 $2 $3"; shift 3; done
    echo end  # a recording says where it ends
  } >"$rec"
  xvfb-run -a -s "-screen 0 1024x1024x24" "$game" --data-dir "$work/home-$name-$lang" \
    --replay "$rec" --frames "$frames" --screenshot "$work/$name.png" >/dev/null 2>&1 || true
  if [ -f "$work/$name.png" ]; then
    convert "$work/$name.png" -resize 50% -quality 82 "$out/$name-$lang.jpg"
    rm -f "$work/$name.png"
  else
    echo "no screenshot of $name in $lang" >&2
  fi
}

# Language: code, and the height of its entry in the language list (none for English).
for entry in en: ru:580 ja:292; do
  lang=${entry%%:*} row=${entry#*:}
  if [ -z "$row" ]; then
    lead=0 choose=""
  else
    # Settings, its language button, the language's entry, then the settings' Close.
    lead=400 choose="300 440 760 380 350 620 460 240 $row 560 240 112"
  fi
  shot menu "$lang" 400
  shot heroes "$lang" 560 300 150 60
  shot boards "$lang" 760 300 150 60 560 300 635
  shot shop "$lang" 560 300 240 60
  shot upgrades "$lang" 760 300 240 60 560 350 650
  shot missions "$lang" 500 300 90 680
  shot challenge "$lang" 500 300 390 680
  shot settings "$lang" 500 300 440 760
  shot leaderboard "$lang" 560 300 60 60
  shot online "$lang" 500 300 330 60
  shot run "$lang" 700 300 240 180
  shot pause "$lang" 760 300 240 180 700 435 755
done
echo "gallery in $out"
