#!/bin/sh
# The Debian packages that NEED... (build, test, fuzz: see packages.txt beside this script) want,
# present before a build: run as root, the missing ones are installed; run as another user, the
# script stops with the one apt-get line that would install them. On a system without dpkg it
# checks nothing.
#
#   need-packages.sh build test
set -eu

list="$(dirname "$0")/packages.txt"
command -v dpkg-query >/dev/null 2>&1 || exit 0

missing=""
for need in "$@"; do
  for package in $(awk -v need="$need" '$1 == need { print $2 }' "$list"); do
    status=$(dpkg-query -W -f '${Status}' "$package" 2>/dev/null || true)
    case "$status" in
      *" installed") ;;
      *) missing="$missing $package" ;;
    esac
  done
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Bullvane needs Debian packages that this machine lacks. Install them with:" >&2
  echo "  sudo apt-get install$missing" >&2
  exit 1
fi
echo "Installing the Debian packages this machine lacks:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing
