/*
 * Works out where the mailer looks for a node's files and adds lines to that node's flow file.
 * PlaceOf only builds names; AttachFiles makes the directory, takes the busy flag, appends and
 * gives the flag back.
 */
#include "league/outbound.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "pc/file_open.h"
#include "pc/run_time_error.h"
#include "pc/spool_file.h"

namespace league {
namespace {

constexpr int kBusyPollMs = 50;

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

// Removes the busy flag when it goes out of scope.
class BusyFlag {
 public:
  // Construct this only after the flag was made here, because the destructor removes the file by
  // name, whoever made it.
  explicit BusyFlag(std::string path) : path_(std::move(path)) {}
  ~BusyFlag() { pc::RemoveName(path_); }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  std::string path_;
};

}  // namespace

OutboundPlace PlaceOf(const std::string& outbound, uint16_t homeZone, const FtnAddress& node) {
  OutboundPlace place;
  place.directory = outbound;
  // For home zone 21 and outbound /out, 21:1/102 gives /out/00010066.flo and its point 3 gives
  // /out/00010066.pnt/00000003.flo. A node of zone 22 goes under /out.016.
  if (node.zone != homeZone) place.directory += "." + Hex(node.zone, 3);
  std::string stem = Hex(node.net, 4) + Hex(node.node, 4);
  if (node.point != 0) {
    place.directory += "/" + stem + ".pnt";
    stem = "0000" + Hex(node.point, 4);
  }
  place.flowFile = place.directory + "/" + stem + ".flo";
  place.busyFlag = place.directory + "/" + stem + ".bsy";
  return place;
}

AttachResult AttachFiles(const OutboundPlace& place, const std::vector<std::string>& files,
                         int waitMs, std::string* fault) {
  if (!pc::MakeDirectories(place.directory)) {
    *fault = "cannot make the outbound " + place.directory;
    return AttachResult::kFailed;
  }
  int waitedMs = 0;
  int made = pc::MakeFlagFile(place.busyFlag);
  // Only a flag that already exists is worth waiting for; other errors fail at once. Time is
  // counted in whole sleeps, so a wait of 120 ms ends after three of them, at 150.
  while (made == EEXIST && waitedMs < waitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPollMs));
    waitedMs += kBusyPollMs;
    made = pc::MakeFlagFile(place.busyFlag);
  }
  if (made == EEXIST) {
    *fault = place.busyFlag + " is held (the mailer is working on that node)";
    return AttachResult::kBusy;
  }
  if (made != 0) {
    *fault = place.busyFlag + ": " + pc::FileErrorReason(made);
    return AttachResult::kFailed;
  }
  // Releases the flag on each return below, also when the append fails.
  const BusyFlag flag(place.busyFlag);
  std::string lines;
  for (const std::string& file : files) lines += file + "\n";
  const int appended = pc::AppendToFile(place.flowFile, lines);
  if (appended != 0) {
    *fault = place.flowFile + ": " + pc::FileErrorReason(appended);
    return AttachResult::kFailed;
  }
  return AttachResult::kAttached;
}

}  // namespace league
