#!/bin/sh
# The layers of the source tree and the arrows between them: a folder's files may include their own
# folder's headers and those of the folders its row names, nothing else. A program's main.cpp is
# where the machine is built, so it may also include pc/. The build runs this and fails on an
# include that crosses a forbidden arrow. A row whose folder does not exist yet checks nothing.
#
#   check-layers.sh SOURCE_DIR
set -eu
cd "${1:-.}"

# folder: the folders it may use
rules='
real48:
pc:
door: pc real48
ratepin: pc real48
data: door pc real48
visitlog: door pc real48
bulletin: data door pc real48
league: data door pc real48 visitlog
game: data door real48 bulletin league visitlog
reroll: data door real48 bulletin league visitlog
bulvsys: data door pc real48 bulletin league visitlog
'

status=0
for folder in $(echo "$rules" | sed -n 's/^\([a-z0-9_]*\):.*/\1/p'); do
  [ -d "$folder" ] || continue
  allowed="$folder $(echo "$rules" | sed -n "s/^$folder://p")"
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -f "$file" ] || continue
    mine="$allowed"
    [ "$(basename "$file")" = main.cpp ] && mine="$mine pc"
    for used in $(sed -n 's/^#include "\([a-z0-9_]*\)\/.*/\1/p' "$file" | sort -u); do
      case " $mine " in
        *" $used "*) ;;
        *)
          echo "$file: includes $used/, which $folder/ may not use (allowed: $mine)" >&2
          status=1
          ;;
      esac
    done
  done
done
# Every folder of sources has a row, so a new folder cannot slip past the check.
for folder in */; do
  folder=${folder%/}
  case "$folder" in build | tests | bench | fuzz | docs | samples | scripts | cmake) continue ;; esac
  ls "$folder"/*.cpp "$folder"/*.h >/dev/null 2>&1 || continue
  echo "$rules" | grep -q "^$folder:" || {
    echo "$folder/: a folder of sources without a row in scripts/check-layers.sh" >&2
    status=1
  }
done
exit $status
