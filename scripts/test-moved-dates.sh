#!/bin/sh
# Runs the built test suite again with the date moved to dates that catch a test which depends on
# the day it runs: a leap day, and the last second of a year (the programs then run across New
# Year). Every program a test starts without a fake date of its own gets libfaketime preloaded with
# its clock starting at that moment (tests/support/machine/process.cpp does it when
# BULV_TEST_MOVED_DATE is set); the tests themselves keep the real clock, so their timeouts keep
# their meaning and nothing is shared between processes that a killed one could leave locked. Some
# tests are left out because the preloaded library itself changes what they check, and none reads
# a date: the descriptors a child is given (the library holds one of its own), the manual pages
# (man's sandbox refuses the library's semaphore), and the two programs run as another user whose
# standard error must hold only their own lines (setpriv, run as root, makes the library's shared
# clock, which the other user may not open, and the library says so there).
# Usage: test-moved-dates.sh BUILD_DIR [ctest arguments...]
set -eu
build=$1
shift
library=$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
if [ -z "$library" ]; then
  echo "test-moved-dates: libfaketime is not installed (Debian package faketime)" >&2
  exit 1
fi
for moment in "2028-02-29 12:00:00" "2027-12-31 23:59:59"; do
  echo "== the suite with the date moved to $moment"
  (cd "$build" && BULV_TEST_MOVED_DATE="$moment" \
    ctest --output-on-failure --no-tests=error \
      -E '^(Process\.ChildGetsOnlyTheDescriptorsItIsGiven|ManualPages\.RenderAtEightyColumnsWithoutWarnings|HostileFiles\.ADataFileThatCannotBeReadIsNoMissingFile|NeedPackages\.AnotherUserIsToldTheOneLineThatWouldInstallThem)$' \
      "$@")
done
