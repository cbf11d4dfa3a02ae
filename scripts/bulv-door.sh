#!/bin/sh
# bulv-door: starts the Bullvane door for a caller whom a Linux BBS hands over on standard input and
# output (Synchronet "native, standard I/O", Mystic, WWIV 5, ENiGMA, Talisman and the like).
#
#   bulv-door GAMEDIR SWITCH [DROP]
#
#   GAMEDIR  the game directory: BULV.CFG, BULV.CMP, BULV.PLY, BULV.MSG, BULVCOMP.HST, BULV.DOC
#   SWITCH   the drop file the BBS writes: /W CHAIN.TXT, /C CALLINFO.BBS, /D DOOR.SYS,
#            /3 DOOR32.SYS, /I DORINFO1.DEF (or DORINFOn.DEF), /O LASTUSER.BBS
#   DROP     where the BBS wrote it: the node directory, or the drop file itself (any letter case)
#
# The caller is on COM1, which is standard input and output (BULV_COM1=stdio) unless BULV_COM1 is
# set already (for instance BULV_COM1=fd:5 for a socket the BBS hands over as descriptor 5); a
# DOOR32.SYS naming a socket the BBS handed down puts the caller on that socket instead. The
# game program is the bulv beside this script, else the one on the PATH; BULV names another.
# The exit code is bulv's own: 0 on every orderly end, a hang-up included.

# The BBS hands the caller's terminal over cooked: until the game has set it raw, a Ctrl-C or
# Ctrl-\ from the caller would end the door by SIGINT or SIGQUIT. Ignored here, they stay ignored
# through the exec into the game.
trap '' INT QUIT

# The game program: the bulv beside this script, else the one on the PATH, unless BULV names one.
if [ -z "${BULV:-}" ]; then
  here=$(dirname -- "$0")
  if [ -x "$here/bulv" ]; then
    BULV="$here/bulv"
  else
    BULV=bulv
  fi
fi

case ${1:-} in
  --help)
    cat <<'USAGE'
Usage: bulv-door GAMEDIR SWITCH [NODE-DIRECTORY | DROP-FILE]
Starts the Bullvane door for a caller whom a Linux BBS hands over on standard input and output.

  GAMEDIR    the game directory (BULV.CFG, BULV.CMP, BULV.PLY, BULV.MSG, ...)
  SWITCH     the drop file the BBS writes: /W CHAIN.TXT, /C CALLINFO.BBS, /D DOOR.SYS,
             /3 DOOR32.SYS, /I DORINFO1.DEF (or DORINFOn.DEF), /O LASTUSER.BBS
  DROP       the node directory where the BBS wrote it, or the drop file itself

Environment: BULV_COM1 the caller's line (stdio unless set: fd:N, telnet:N, a tty device);
BULV_CHARSET the line's character set (cp437, utf-8, auto); BULV the game program.

Exit status: bulv's own, 0 on every orderly end (a hang-up included); 1 when the game directory
cannot be entered; 2 on a wrong command line.
See bulv-door(8) and bulv(6).
USAGE
    exit 0
    ;;
  --version)
    "$BULV" --version | sed '1s/^bulv /bulv-door /'
    exit
    ;;
esac

if [ $# -lt 2 ]; then
  echo "usage: bulv-door GAMEDIR SWITCH [NODE-DIRECTORY | DROP-FILE]" >&2
  exit 2
fi
game=$1
switch=$2
drop=${3:-}

# The drop file's directory, made absolute before leaving the directory the BBS started us in.
if [ -n "$drop" ]; then
  if [ -f "$drop" ]; then
    drop=$(dirname -- "$drop")
  fi
  case $drop in
    /*) ;;
    *) drop="$(pwd)/$drop" ;;
  esac
fi

cd -- "$game" || {
  echo "bulv-door: cannot enter the game directory $game" >&2
  exit 1
}

BULV_COM1=${BULV_COM1:-stdio}
export BULV_COM1
if [ -n "$drop" ]; then
  exec "$BULV" "$switch" 1 "$drop"
fi
exec "$BULV" "$switch" 1
