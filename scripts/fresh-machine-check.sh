#!/bin/sh
# The README's promise on a fresh machine: a minimal Debian (debootstrap's minbase, with make added)
# is made in a scratch directory, a clean clone of this repository is put in it, and `make test`
# and `make play` run there as root, installing what they lack. Needs root, debootstrap and the
# network; takes some ten minutes.
#
#   fresh-machine-check.sh [SUITE [MIRROR]]     (default: bookworm, http://deb.debian.org/debian)
set -eu

suite=${1:-bookworm}
mirror=${2:-http://deb.debian.org/debian}
source=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine-check: run it as root (it makes a chroot)" >&2
  exit 2
fi
command -v debootstrap >/dev/null 2>&1 || {
  echo "fresh-machine-check: needs debootstrap (apt-get install debootstrap)" >&2
  exit 2
}

root=$(mktemp -d "${TMPDIR:-/tmp}/bullvane-fresh.XXXXXX")
# A system's root is open to every user: the tests run programs as another user too.
chmod 755 "$root"
cleanup() {
  umount -R "$root/dev" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT INT TERM

echo "A minimal $suite in $root ..."
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
  cat "$root.debootstrap.log" >&2
  rm -f "$root.debootstrap.log"
  exit 1
}
rm -f "$root.debootstrap.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
git clone -q "$source" "$root/home/bullvane"

# make itself is the one package the README asks for before its two commands.
chroot "$root" sh -c '
  set -e
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends make >/dev/null
  cd /home/bullvane
  make test
  # make play starts the game at this terminal; its first question shows that it did.
  timeout 20 script -qc "make play" /dev/null </dev/null | grep -a -q "Do You Want Ansi Colors"
'
echo "fresh-machine-check: make test and make play work on a fresh $suite"
