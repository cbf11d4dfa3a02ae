#!/bin/sh
# A league of three boards on this machine, to see one work before joining one: three game
# directories in a scratch folder, each with its league settings, its keys, and its own binkd on
# 127.0.0.1 (its own port, outbound and inbounds, a session password for every pair). Board 1 is
# the coordinator. A few scripted visits (a new player on each board, played at a terminal that
# tmux stands in for), then two exchanges (send on every board, the polls, receive on every
# board), then every board's league standings.
#
#   league-demo.sh [build directory [scratch folder]]
#
# Needs binkd and tmux (scripts/packages.txt). No system service is touched: the binkd servers and
# the tmux server (a socket of its own, so it starts with this script's environment) are the
# script's own and are stopped at the end. Last line: "ok", or what failed.
set -eu

build=${1:-build}
case "$build" in /*) ;; *) build="$(pwd)/$build" ;; esac
root=${2:-$(mktemp -d)}
case "$root" in /*) ;; *) root="$(pwd)/$root" ;; esac
samples="$(cd "$(dirname "$0")/../samples" && pwd)"
for program in bulv bulvrr bulvsys; do
  [ -x "$build/$program" ] || { echo "league-demo: $build/$program is missing; run make first." >&2; exit 1; }
done
for tool in binkd tmux; do
  command -v "$tool" >/dev/null 2>&1 || { echo "league-demo: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done
bulvsys="$build/bulvsys"
session="league-demo-$$"
# Three ports of its own, in a block that another demo running at the same time does not share.
port_base=$((20000 + ($$ % 2000) * 4))

board_dir() { echo "$root/board$1"; }
mail_dir() { echo "$root/board$1-mail"; }
address() { echo "21:1/10$1"; }
port() { echo $((port_base + $1)); }

stop() {
  for n in 1 2 3; do
    pid_file="$(mail_dir "$n")/binkd.pid"
    [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null || true
  done
  tm kill-server 2>/dev/null || true
}
trap stop EXIT
# tmux runs without a preloaded library (a test's faked clock in its server can end it); the game in
# its window gets the library back.
preload=${LD_PRELOAD:-}
tm() { env -u LD_PRELOAD tmux -L "$session" "$@"; }
# The demo's own tmux server stays up between the visits (a server that exits with its last
# session could still be going when the next visit asks it for a new one).
tm start-server \; set-option -g exit-empty off

make_board() { # number name
  dir=$(board_dir "$1")
  mail=$(mail_dir "$1")
  mkdir -p "$dir" "$mail/out" "$mail/in" "$mail/insecure" "$mail/tmp"
  for file in BULVTXT.CFG BULV.DOC BULVCOMP.HST; do cp "$samples/$file" "$dir/"; done
  write_drop_file "$dir" Sysop
  (cd "$dir" && printf 'Y3' | "$build/bulvrr" /W 1 > "$mail/reroll.log" 2>&1)
  cat > "$dir/BULVLEAG.CFG" <<CFG
# the demonstration league
league_name = Demo League
league_number = 1
board_number = $1
board_name = $2
address = $(address "$1")
outbound = $mail/out
inbound = $mail/in
coordinator = 1
CFG
  "$bulvsys" -d "$dir" league keys > /dev/null
}

write_drop_file() { # directory caller
  printf '1\r\n%s\r\n%s\r\nLOCAL\r\n30\r\nM\r\n0\r\n01/01/26\r\n80\r\n24\r\n255\r\n0\r\n0\r\n0\r\n0\r\n3540.00\r\n.\r\n.\r\n.\r\n' \
    "$2" "$2" > "$1/CHAIN.TXT"
}

binkd_config() { # number
  mail=$(mail_dir "$1")
  {
    echo "domain fidonet $mail/out 21"
    echo "address $(address "$1")@fidonet"
    echo "sysname \"Board $1\""
    echo "sysop \"sysop\""
    echo "location \"loopback\""
    echo "nodeinfo 115200,TCP,BINKP"
    echo "iport $(port "$1")"
    echo "log $mail/binkd.log"
    echo "inbound $mail/in"
    echo "inbound-nonsecure $mail/insecure"
    echo "temp-inbound $mail/tmp"
    echo "pid-file $mail/binkd.pid"
    for other in 1 2 3; do
      [ "$other" = "$1" ] && continue
      low=$(( $1 < other ? $1 : other )); high=$(( $1 < other ? other : $1 ))
      echo "node $(address "$other")@fidonet 127.0.0.1:$(port "$other") demo$low$high"
    done
  } > "$mail/binkd.cfg"
}

# Waits up to ten seconds for the text on the visit's screen.
wait_for() {
  tries=0
  until tm capture-pane -p -t "$session" 2>/dev/null | grep -q -F -- "$1"; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { echo "league-demo: the visit never showed \"$1\"" >&2; exit 1; }
    sleep 0.1
  done
}

# A new player's first visit, at a local console: no colours, no line feeds, then quits.
visit() { # board player
  dir=$(board_dir "$1")
  write_drop_file "$dir" "$2"
  tm new-session -d -s "$session" -x 80 -y 25 "cd '$dir' && LD_PRELOAD='$preload' LC_ALL=C.UTF-8 '$build/bulv' /W 1; sleep 2"
  wait_for "Do You Want Ansi Colors"; tm send-keys -t "$session" n
  wait_for "Do You Need Line Feeds"; tm send-keys -t "$session" n
  wait_for "PRESS SPACE"; tm send-keys -t "$session" " "
  sleep 0.3; tm send-keys -t "$session" " "
  wait_for "Turns Remain]"; tm send-keys -t "$session" q
  wait_for "[Y/N]"; tm send-keys -t "$session" y
  # With another player on the board, the game offers to send him a message first.
  wait_for "[ "
  sleep 0.3
  if tm capture-pane -p -t "$session" | grep -q -F "Send Message"; then
    tm send-keys -t "$session" n
  fi
  wait_for "View Company Board"; tm send-keys -t "$session" n
  wait_for "View Player Rankings"; tm send-keys -t "$session" n
  sleep 1
  tm kill-session -t "$session" 2>/dev/null || true
  echo "  $2 visited board $1"
}

echo "Three boards in $root"
make_board 1 "North Point"
make_board 2 "The Ledge"
make_board 3 "Harbour Lights"
"$bulvsys" -d "$(board_dir 1)" league create > /dev/null
for n in 2 3; do
  key=$(cat "$(board_dir "$n")/BULVLEAG.PUB")
  "$bulvsys" -d "$(board_dir 1)" league add "$n" "$(sed -n "s/^board_name = //p" "$(board_dir "$n")/BULVLEAG.CFG")" "$(address "$n")" "$key" > /dev/null
done
for n in 2 3; do
  "$bulvsys" -d "$(board_dir "$n")" league join "$(board_dir 1)/BULVLEAG.LST" > /dev/null
done
for n in 1 2 3; do
  binkd_config "$n"
  (cd "$(mail_dir "$n")" && binkd -s binkd.cfg > binkd.out 2>&1 &)
done
sleep 1

echo "Scripted visits"
visit 1 "Ann North"
visit 2 "Ben Ledge"
visit 3 "Cy Harbour"
visit 3 "Dee Harbour"

for round in 1 2; do
  echo "Exchange $round"
  for n in 1 2 3; do "$bulvsys" -d "$(board_dir "$n")" league send | sed 's/^/  /'; done
  for pair in "1 2" "1 3" "2 3"; do
    set -- $pair
    (cd "$(mail_dir "$1")" && timeout 30 binkd -p -P "$(address "$2")@fidonet" binkd.cfg > poll.out 2>&1)
  done
  for n in 1 2 3; do "$bulvsys" -d "$(board_dir "$n")" league receive | sed 's/^/  /'; done
done

for n in 1 2 3; do
  echo
  echo "Board $n's league standings (BULVLEAG.ASC):"
  cat "$(board_dir "$n")/BULVLEAG.ASC" | tr -d '\r'
done
same=ok
for n in 2 3; do
  tail -n +2 "$(board_dir 1)/BULVLEAG.ASC" | cmp -s - "$(tail -n +2 "$(board_dir "$n")/BULVLEAG.ASC" > "$root/table$n"; echo "$root/table$n")" || same="board $n's table differs"
done
echo
echo "$same"
[ "$same" = ok ]
