#pragma once
// The mailer's BinkleyTerm Style Outbound: files for a node are attached by a line in the node's
// flow file (`NNNNnnnn.flo`, its net and node in hexadecimal; a point's under `NNNNnnnn.pnt/`, a
// node of another zone in the outbound's sibling `outbound.zzz`). Whoever works on a node's
// outbound first makes its busy flag `NNNNnnnn.bsy`, exclusively, and removes it after; a flag
// that someone else holds is waited for a short while and then given up.

#include <string>
#include <string_view>
#include <vector>

#include "league/league_config.h"

namespace league {

struct OutboundPlace {
  std::string directory;  // where the node's flow file and busy flag are
  std::string flowFile;
  std::string busyFlag;
};

// Where `node`'s files are, for an outbound that is `outbound` for zone `homeZone`.
OutboundPlace PlaceOf(const std::string& outbound, uint16_t homeZone, const FtnAddress& node);

enum class AttachResult { kAttached, kBusy, kFailed };

// Adds a line naming each of `files` (Linux paths; left in place after sending) to the node's
// normal flow file, with one write under its busy flag, waiting up to `waitMs` for the flag.
// Nothing is written when the flag stays held.
AttachResult AttachFiles(const OutboundPlace& place, const std::vector<std::string>& files,
                         int waitMs, std::string* fault);

}  // namespace league
