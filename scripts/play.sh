#!/bin/sh
# A local game of Bullvane in this terminal, for `make play`.
#
#   play.sh [build directory [game directory]]
#
# The game lives in <build>/play unless another directory is named. The first run (or REROLL=1)
# copies the sample board's files there and rerolls a fresh game with a risk limit of 3; later runs
# continue it. Every run writes a WWIV drop file (CHAIN.TXT) for you, as a local caller, and starts
# bulv at the local console. The player is your login name, or PLAYER when it is set (a second
# player at the same console, to try messages and the roster).
set -eu

build=${1:-build}
case "$build" in
  /*) ;;
  *) build="$(pwd)/$build" ;;
esac
play=${2:-"$build/play"}
case "$play" in
  /*) ;;
  *) play="$(pwd)/$play" ;;
esac
samples="$(cd "$(dirname "$0")/../samples" && pwd)"
bulv="$build/bulv"
bulvrr="$build/bulvrr"
for program in "$bulv" "$bulvrr"; do
  if [ ! -x "$program" ]; then
    echo "play: $program is missing; run make first." >&2
    exit 1
  fi
done

# Your login name is your player's name unless PLAYER names another (a BBS caller's name holds at
# most 25 characters).
name=${PLAYER:-}
[ -n "$name" ] || name=$(id -un 2>/dev/null || true)
[ -n "$name" ] || name=${USER:-${LOGNAME:-Player}}
name=$(printf '%s' "$name" | tr -d '\r\n' | cut -c1-25)

# The 19 lines of CHAIN.TXT that bulv reads: line 2 is the caller's name, line 15 = 0 a local session.
write_drop_file() {
  printf '1\r\n%s\r\n%s\r\nLOCAL\r\n30\r\nM\r\n0\r\n01/01/26\r\n80\r\n24\r\n255\r\n0\r\n0\r\n0\r\n0\r\n3540.00\r\n.\r\n.\r\n.\r\n' \
    "$name" "$name" > "$play/CHAIN.TXT"
}

if [ "${REROLL:-0}" != 0 ] || [ ! -f "$play/BULV.PLY" ]; then
  mkdir -p "$play"
  rm -f "$play/BULV.CFG" "$play/BULV.CMP" "$play/BULV.PLY" "$play/BULV.MSG"
  for file in BULVTXT.CFG BULV.DOC BULVCOMP.HST; do
    cp "$samples/$file" "$play/$file"
  done
  write_drop_file
  # The reroll asks two questions at the keyboard: "Reroll?" and the daily risk limit.
  log="$play/reroll.log"
  if ! (cd "$play" && printf 'Y3' | "$bulvrr" /W 1 > "$log" 2>&1) || [ ! -f "$play/BULV.PLY" ]; then
    echo "play: the reroll did not make a game; its output was:" >&2
    cat "$log" >&2
    exit 1
  fi
  rm -f "$log"
  echo "A fresh game is ready in $play."
fi

# The local screen draws the game's box characters as UTF-8 under a UTF-8 locale and passes the PC's
# bytes through under any other, which a terminal of today shows as garbage: when the locale is not
# UTF-8, one that is (C.UTF-8 on Debian) is used if the machine has one.
if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then
  utf8=$(locale -a 2>/dev/null | grep -i -x -m 1 'c\.utf-*8' || true)
  [ -n "$utf8" ] || utf8=$(locale -a 2>/dev/null | grep -i -m 1 '\.utf-*8$' || true)
  if [ -n "$utf8" ]; then
    LC_ALL=$utf8
    export LC_ALL
  fi
fi

write_drop_file
cd "$play"
exec "$bulv" /W 1
