// league: the board's part in a league of boards (see league/exchange.h): its keys, the
// coordinator's member list, and the nightly event's send and receive.

#include <charconv>
#include <ostream>

#include "bulvsys/sysop_tool.h"
#include "door/startup.h"
#include "league/exchange.h"
#include "league/keys.h"
#include "league/league_config.h"
#include "league/league_state.h"
#include "league/packet.h"
#include "pc/plain_file.h"
#include "pc/run_time_error.h"
#include "pc/spool_file.h"
#include "visitlog/visit_log.h"

namespace bulvsys {
namespace {

struct LeagueCommand {
  std::string_view name;
  std::string_view operands;
  size_t fewestOperands;
  size_t mostOperands;
  int (*run)(Tool& tool, const league::LeagueConfig& config,
             const std::vector<std::string>& operands);
};

int ToExit(league::RunEnd end) {
  switch (end) {
    case league::RunEnd::kDone:
      return kExitDone;
    case league::RunEnd::kRefused:
      return kExitRefused;
    case league::RunEnd::kFileError:
      break;
  }
  return kExitFileError;
}

int RunExchange(Tool& tool, const league::LeagueConfig& config,
                league::RunEnd (*step)(league::LeagueRun&)) {
  league::LeagueRun run{tool.door, config, tool.out, tool.err};
  return ToExit(step(run));
}

std::optional<uint16_t> BoardNumber(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 255) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::optional<league::KeyPair> Keys(Tool& tool) {
  std::string fault;
  std::optional<league::KeyPair> keys = league::LoadKeyPair(tool.door, &fault);
  if (!keys) tool.Complain(fault);
  return keys;
}

// The coordinator's new list, signed and stored; it goes out with the next send.
int StoreList(Tool& tool, league::MemberList& list, const league::KeyPair& keys,
              std::string_view event) {
  const std::string bytes = league::EncodeMemberList(list, keys.secretKey);
  const int written = pc::ReplaceWholeFile(tool.door.machine, league::kMemberListFile, bytes);
  if (written != 0) {
    tool.Complain(std::string(league::kMemberListFile) + ": " + pc::FileErrorReason(written));
    return kExitFileError;
  }
  visitlog::LogEvent(tool.door, event,
                     visitlog::LogField("serial", std::to_string(list.header.sequence)) +
                         visitlog::LogField("members", std::to_string(list.members.size())));
  tool.out << "Member list " << list.header.sequence << " signed: " << list.members.size()
           << " members; the next send carries it to them.\n";
  return kExitDone;
}

// The held list for a change by the coordinator; nothing after saying why not.
std::optional<league::MemberList> CoordinatorsList(Tool& tool, const league::LeagueConfig& config) {
  if (config.boardNumber != config.coordinator) {
    tool.Complain("only the coordinator (board " + std::to_string(config.coordinator) +
                  ") changes the member list");
    return std::nullopt;
  }
  std::string fault;
  std::optional<league::MemberList> list = league::ReadMemberList(tool.door, &fault);
  if (!list) tool.Complain(fault);
  return list;
}

int Keys(Tool& tool, const league::LeagueConfig&, const std::vector<std::string>& operands) {
  const bool renew = !operands.empty();
  if (renew && operands[0] != "new") {
    tool.Complain("usage: bulvsys league keys [new]");
    return kExitUsage;
  }
  std::string fault;
  std::optional<league::KeyPair> keys = league::LoadKeyPair(tool.door, &fault);
  if (!keys && door::FileExists(tool.door, league::kSecretKeyFile) && !renew) {
    tool.Complain(fault);
    return kExitRefused;
  }
  if (!keys || renew) {
    keys = league::MakeKeyPair();
    const int saved = league::SaveKeyPair(tool.door, *keys);
    if (saved != 0) {
      tool.Complain(std::string(league::kSecretKeyFile) + ": " + pc::FileErrorReason(saved));
      return kExitFileError;
    }
    visitlog::LogEvent(tool.door, "league-keys",
                       visitlog::LogField("fingerprint", league::Fingerprint(keys->publicKey)));
    tool.out << "A new key pair: " << league::kSecretKeyFile << " (secret, 0600) and "
             << league::kPublicKeyFile << ".\n";
  }
  tool.out << "Public key: " << league::ToHex(keys->publicKey) << "\n";
  return kExitDone;
}

int Create(Tool& tool, const league::LeagueConfig& config, const std::vector<std::string>&) {
  if (config.boardNumber != config.coordinator) {
    tool.Complain("this board is not the coordinator (BULVLEAG.CFG: coordinator = " +
                  std::to_string(config.coordinator) + ")");
    return kExitRefused;
  }
  if (door::FileExists(tool.door, league::kMemberListFile)) {
    tool.Complain(std::string(league::kMemberListFile) +
                  " is there already: the league is made (add and remove change it)");
    return kExitRefused;
  }
  const std::optional<league::KeyPair> keys = Keys(tool);
  if (!keys) return kExitRefused;
  league::MemberList list;
  list.header.league = config.leagueNumber;
  list.header.sender = config.boardNumber;
  list.header.sequence = 1;
  list.leagueName = config.leagueName;
  list.members.push_back({config.boardNumber, config.boardName,
                          league::FormatFtnAddress(config.address), keys->publicKey});
  return StoreList(tool, list, *keys, "league-create");
}

int Add(Tool& tool, const league::LeagueConfig& config, const std::vector<std::string>& operands) {
  const std::optional<uint16_t> board = BoardNumber(operands[0]);
  const std::optional<league::FtnAddress> address = league::ParseFtnAddress(operands[2]);
  const std::optional<std::string> key = league::FromHex(operands[3], league::kPublicKeyBytes);
  if (!board || !address || !key || !league::TextAcceptable(operands[1], league::kBoardNameBytes) ||
      operands[1].empty()) {
    tool.Complain(
        "usage: bulvsys league add NUMBER NAME ADDRESS KEY (a board number 1 to 255, a name of "
        "1 to 30 characters, an FTN address, the board's public key in 64 hex digits)");
    return kExitUsage;
  }
  std::optional<league::MemberList> list = CoordinatorsList(tool, config);
  if (!list) return kExitRefused;
  const std::optional<league::KeyPair> keys = Keys(tool);
  if (!keys) return kExitRefused;
  const league::Member member{*board, operands[1], league::FormatFtnAddress(*address), *key};
  bool replaced = false;
  for (league::Member& held : list->members) {
    if (held.board == *board) {
      held = member;
      replaced = true;
    }
  }
  if (!replaced) list->members.push_back(member);
  ++list->header.sequence;
  return StoreList(tool, *list, *keys, "league-add");
}

int Remove(Tool& tool, const league::LeagueConfig& config,
           const std::vector<std::string>& operands) {
  const std::optional<uint16_t> board = BoardNumber(operands[0]);
  if (!board) {
    tool.Complain("usage: bulvsys league remove NUMBER (a board number 1 to 255)");
    return kExitUsage;
  }
  std::optional<league::MemberList> list = CoordinatorsList(tool, config);
  if (!list) return kExitRefused;
  if (*board == config.boardNumber || !list->Find(*board)) {
    tool.Complain(*board == config.boardNumber ? "the coordinator stays in its league"
                                               : "board " + operands[0] + " is not a member");
    return kExitRefused;
  }
  const std::optional<league::KeyPair> keys = Keys(tool);
  if (!keys) return kExitRefused;
  std::erase_if(list->members, [&](const league::Member& m) { return m.board == *board; });
  ++list->header.sequence;
  return StoreList(tool, *list, *keys, "league-remove");
}

int Join(Tool& tool, const league::LeagueConfig& config, const std::vector<std::string>& operands) {
  int error = 0;
  bool tooLarge = false;
  const std::optional<std::string> bytes =
      pc::ReadBoundedFile(operands[0], league::kMaxPacketBytes, &error, &tooLarge);
  if (!bytes) {
    tool.Complain(
        operands[0] + ": " +
        (tooLarge ? std::string("too large for a member list") : pc::FileErrorReason(error)));
    return tooLarge ? kExitRefused : kExitFileError;
  }
  std::string fault;
  const std::optional<league::MemberList> list = league::CheckOwnList(*bytes, config, &fault);
  if (!list) {
    tool.Complain(operands[0] + ": " + fault);
    return kExitRefused;
  }
  const std::optional<league::KeyPair> keys = Keys(tool);
  if (!keys) return kExitRefused;
  const league::Member* me = list->Find(config.boardNumber);
  if (!me || me->publicKey != keys->publicKey) {
    tool.Complain(operands[0] + ": board " + std::to_string(config.boardNumber) +
                  (me ? " has another key in the list" : " is not in the list") +
                  " (the coordinator adds it with bulvsys league add)");
    return kExitRefused;
  }
  const std::optional<league::MemberList> held = league::ReadMemberList(tool.door, &fault);
  if (held && held->header.sequence > list->header.sequence) {
    tool.Complain("this board holds a newer member list (" + std::to_string(held->header.sequence) +
                  ")");
    return kExitRefused;
  }
  const int written = pc::ReplaceWholeFile(tool.door.machine, league::kMemberListFile, *bytes);
  if (written != 0) {
    tool.Complain(std::string(league::kMemberListFile) + ": " + pc::FileErrorReason(written));
    return kExitFileError;
  }
  const league::Member* coordinator = list->Find(list->header.sender);
  visitlog::LogEvent(tool.door, "league-join",
                     visitlog::LogField("serial", std::to_string(list->header.sequence)));
  tool.out << "Joined league " << config.leagueNumber << " with member list "
           << list->header.sequence << " (" << list->members.size()
           << " members); the coordinator's key begins "
           << league::Fingerprint(coordinator->publicKey)
           << ": compare it with the coordinator's.\n";
  return kExitDone;
}

int Send(Tool& tool, const league::LeagueConfig& config, const std::vector<std::string>&) {
  return RunExchange(tool, config, league::SendPacket);
}
int Receive(Tool& tool, const league::LeagueConfig& config, const std::vector<std::string>&) {
  return RunExchange(tool, config, league::ReceivePackets);
}
int Status(Tool& tool, const league::LeagueConfig& config, const std::vector<std::string>&) {
  return RunExchange(tool, config, league::ShowStatus);
}

const LeagueCommand kLeagueCommands[] = {
    {"keys", "[new]", 0, 1, Keys},
    {"create", "", 0, 0, Create},
    {"add", "NUMBER NAME ADDRESS KEY", 4, 4, Add},
    {"remove", "NUMBER", 1, 1, Remove},
    {"join", "LISTFILE", 1, 1, Join},
    {"send", "", 0, 0, Send},
    {"receive", "", 0, 0, Receive},
    {"status", "", 0, 0, Status},
};

}  // namespace

int RunLeagueCommand(Tool& tool, const Invocation& invocation) {
  const std::vector<std::string>& words = invocation.operands;
  const LeagueCommand* command = nullptr;
  for (const LeagueCommand& row : kLeagueCommands) {
    if (row.name == words[0]) command = &row;
  }
  if (!command) {
    tool.Complain("unknown league command " + words[0] +
                  " (keys, create, add, remove, join, send, receive, status)");
    return kExitUsage;
  }
  const std::vector<std::string> operands(words.begin() + 1, words.end());
  if (operands.size() < command->fewestOperands || operands.size() > command->mostOperands) {
    tool.Complain("usage: bulvsys league " + std::string(command->name) + " " +
                  std::string(command->operands));
    return kExitUsage;
  }
  const league::ConfigReading reading = league::ReadLeagueConfig(tool.door);
  if (!reading.present) {
    tool.Complain(std::string("no league here: ") + league::kLeagueConfigFile + " is missing");
    return kExitRefused;
  }
  if (!reading.config) {
    tool.Complain(reading.fault);
    visitlog::LogEvent(tool.door, "league-refused",
                       visitlog::LogQuoted("file", league::kLeagueConfigFile) +
                           visitlog::LogQuoted("why", reading.fault));
    return kExitRefused;
  }
  return command->run(tool, *reading.config, operands);
}

}  // namespace bulvsys
