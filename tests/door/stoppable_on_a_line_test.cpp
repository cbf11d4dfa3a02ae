// A space that the caller types while a long listing is being drawn stops it at once, on a real
// line: the door kit on a machine whose COM1 is a pseudo-terminal, the caller reading the master
// and typing the space once part of the listing has come. What still comes after the space is
// only what was already on its way (the endpoint's queue and the kernel's buffer), never the rest
// of the listing, and the listing ends with the line end the stop sends.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "door/door.h"
#include "door/output.h"
#include "door/serial.h"
#include "pc/console.h"
#include "pc/endpoints.h"
#include "pc/machine.h"
#include "tests/support/machine/pty.h"

namespace {

constexpr size_t kListingBytes = 2'000'000;
constexpr size_t kSeenBeforeSpace = 20'000;
// What may already be on its way when the space comes: the endpoint's queue (4 KB) and the
// kernel's buffer of a pseudo-terminal (some tens of KB); far less than the listing.
constexpr size_t kInFlightBytes = 256'000;
constexpr int kQuietMs = 1500;  // nothing more is on its way

TEST(StoppableOnALine, ASpaceTypedWhileAListingIsDrawnStopsIt) {
  testing_support::Pty caller;
  pc::MemoryConsole console;
  const std::string slave = caller.slavePath();
  pc::MachineSetup setup;
  setup.console = &console;
  setup.openLine = [&](int com) { return pc::OpenEndpoint(com, slave); };
  pc::Machine machine(setup);
  door::Door door(machine);
  door.caller.Remote = true;
  door.caller.PortNumber = 1;
  door::SerialOpen(door);

  std::string listing;
  for (size_t line = 0; listing.size() < kListingBytes; ++line) {
    listing += "Line " + std::to_string(line) + " of a long listing\r\n";
  }
  std::string seen;
  size_t seenAtSpace = 0;
  std::atomic<bool> typed{false};
  std::atomic<bool> quiet{false};
  std::thread reader([&] {
    for (;;) {
      const std::string got = caller.ReadSome(kQuietMs);
      if (got.empty()) break;
      seen += got;
      if (!typed && seen.size() >= kSeenBeforeSpace) {
        seenAtSpace = seen.size();
        caller.Write(" ");
        typed = true;
      }
    }
    quiet = true;
  });
  door::PrintStoppable(door, listing);
  // The program goes on polling, as a door does after a listing (its prompt's key wait): what the
  // endpoint still holds goes out then.
  while (!quiet) machine.KeyPressed();
  reader.join();

  ASSERT_TRUE(typed) << "the listing never came: " << seen.size() << " bytes";
  EXPECT_TRUE(door.OutputStopped);
  EXPECT_LT(seen.size() - seenAtSpace, kInFlightBytes) << "the listing went on after the space";
  EXPECT_LT(seen.size(), listing.size());
  // What came is the listing's beginning, then the line end of the stop, then at most the one
  // byte that was to go when the space was seen.
  bool shapeSeen = false;
  for (size_t last : {0u, 1u}) {
    if (seen.size() < 2 + last) continue;
    const size_t cut = seen.size() - 2 - last;
    shapeSeen |= seen == listing.substr(0, cut) + "\r\n" + listing.substr(cut, last);
  }
  const size_t differ = static_cast<size_t>(
      std::mismatch(seen.begin(), seen.end(), listing.begin()).first - seen.begin());
  EXPECT_TRUE(shapeSeen) << "differs from the listing at " << differ << " of " << seen.size()
                         << ": " << seen.substr(differ > 20 ? differ - 20 : 0, 60);
}

}  // namespace
