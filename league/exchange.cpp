#include "league/exchange.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>

#include "data/game_snapshot.h"
#include "data/message_file.h"
#include "door/input.h"
#include "league/keys.h"
#include "league/league_bulletin.h"
#include "league/outbound.h"
#include "league/standings.h"
#include "pc/dos_file.h"
#include "pc/file_lock.h"
#include "pc/file_open.h"
#include "pc/plain_file.h"
#include "pc/run_time_error.h"
#include "pc/spool_file.h"
#include "pc/text_file.h"
#include "visitlog/visit_log.h"

namespace league {
namespace {

constexpr int kLeagueLockWaitMs = 10000;
inline constexpr char kPacketExtension[] = ".blv";
inline constexpr char kListExtension[] = ".blm";

bool EndsWith(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() &&
         door::AsciiLowered(name.substr(name.size() - ending.size())) == ending;
}

std::string Base36(uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text(static_cast<size_t>(digits), '0');
  for (int k = digits - 1; k >= 0; --k) {
    text[static_cast<size_t>(k)] = kDigits[value % 36];
    value /= 36;
  }
  return text;
}

std::string RangesText(const std::vector<SequenceRange>& ranges) {
  std::string text;
  for (const SequenceRange& range : ranges) {
    if (!text.empty()) text += ",";
    text += std::to_string(range.first);
    if (range.last != range.first) text += "-" + std::to_string(range.last);
  }
  return text.empty() ? "none" : text;
}

void TakeNewsAndNotes(LeagueState& state, const BoardPacket& packet, uint16_t myBoard) {
  for (const std::string& line : packet.news) {
    state.news.push_back({++state.newsSerial, packet.header.sender, line});
  }
  if (state.news.size() > kKeptLeagueNews) {
    state.news.erase(state.news.begin(),
                     state.news.end() - static_cast<ptrdiff_t>(kKeptLeagueNews));
  }
  for (const Note& note : packet.notes) {
    if (note.toBoard == myBoard) state.notesIn.push_back({packet.header.sender, note});
  }
  if (state.notesIn.size() > kKeptArrivedNotes) {
    state.notesIn.erase(state.notesIn.begin(),
                        state.notesIn.end() - static_cast<ptrdiff_t>(kKeptArrivedNotes));
  }
}

BoardRecord& RecordOf(LeagueState& state, uint16_t board) {
  if (BoardRecord* held = state.Find(board)) return *held;
  const auto at = std::find_if(state.boards.begin(), state.boards.end(),
                               [&](const BoardRecord& record) { return record.board > board; });
  BoardRecord fresh;
  fresh.board = board;
  return *state.boards.insert(at, fresh);
}

// The lock that keeps two runs of the league's event (or a visit's note) from mixing their
// changes to the league's files.
std::optional<pc::FileLock> LockLeague(LeagueRun& run) {
  std::optional<pc::FileLock> lock =
      pc::FileLock::LockWithin(run.door.machine, kLeagueLockFile, kLeagueLockWaitMs);
  if (!lock)
    run.err << "bulvsys: the league is busy (another send or receive holds " << kLeagueLockFile
            << ")\n";
  return lock;
}

void Log(LeagueRun& run, std::string_view event, const std::string& fields) {
  visitlog::LogEvent(run.door, event, fields);
}

// The folder of kept packets as an absolute path: the mailer reads the flow files' lines from a
// directory of its own.
std::string SentFolder(LeagueRun& run) {
  const std::string path = run.door.machine.HostPath(kSentFolder);
  if (!path.empty() && path.front() == '/') return path;
  return run.door.machine.GetCurrentDirectory() + "/" + path;
}

// What a send needs before it writes anything: the keys, the list, this board in it.
struct SendContext {
  KeyPair keys;
  MemberList list;
  LeagueState state;
  data::GameSnapshot game;
};

std::optional<SendContext> PrepareSend(LeagueRun& run, RunEnd* end) {
  std::string fault;
  *end = RunEnd::kRefused;
  std::optional<KeyPair> keys = LoadKeyPair(run.door, &fault);
  if (!keys) {
    run.err << "bulvsys: " << fault << "\n";
    return std::nullopt;
  }
  std::optional<MemberList> list = ReadMemberList(run.door, &fault);
  if (!list) {
    run.err << "bulvsys: " << fault << "\n";
    return std::nullopt;
  }
  const Member* me = list->Find(run.config.boardNumber);
  if (!me) {
    run.err << "bulvsys: board " << run.config.boardNumber
            << " is not in the league's member list\n";
    return std::nullopt;
  }
  if (me->publicKey != keys->publicKey) {
    run.err << "bulvsys: the member list holds another key for this board (the coordinator "
               "must add this board's new key: bulvsys league add)\n";
    return std::nullopt;
  }
  *end = RunEnd::kFileError;
  std::optional<LeagueState> state = ReadLeagueState(run.door, &fault);
  if (!state) {
    run.err << "bulvsys: " << fault << "\n";
    return std::nullopt;
  }
  std::optional<data::GameSnapshot> game = data::ReadGameSnapshot(run.door, &fault);
  if (!game) {
    run.err << "bulvsys: " << fault << "\n";
    return std::nullopt;
  }
  return SendContext{std::move(*keys), std::move(*list), std::move(*state), std::move(*game)};
}

// The board's own news lines that its last packet did not carry.
std::vector<std::string> FreshNews(door::Door& door, LeagueState& state) {
  std::vector<std::string> current;
  for (const data::MessageRecord& record : data::ReadAllMessages(door)) {
    if (!record.addressee.Equals(data::kNewsAddressee)) continue;
    const std::string text = record.text.Text();
    if (text == data::kWelcomeText) continue;
    current.push_back(text);
  }
  std::vector<std::string> fresh;
  const std::set<std::string> sent(state.ownNewsSent.begin(), state.ownNewsSent.end());
  for (const std::string& text : current) {
    if (!sent.count(text) && TextAcceptable(text, kNewsBytes)) fresh.push_back(text);
  }
  state.ownNewsSent = current;
  return fresh;
}

BoardPacket BuildPacket(LeagueRun& run, SendContext& context) {
  LeagueState& state = context.state;
  BoardPacket packet;
  packet.header.league = run.config.leagueNumber;
  packet.header.sender = run.config.boardNumber;
  packet.header.generation = state.generation;
  packet.header.sequence = state.nextSequence;
  packet.boardName = run.config.boardName;
  packet.listSerial = context.list.header.sequence;
  packet.standings = OwnStandings(context.game, run.door.machine.GetDate().day);
  packet.news = FreshNews(run.door, state);
  packet.notes = state.notesOut;
  for (const Member& member : context.list.members) {
    if (member.board == run.config.boardNumber) continue;
    const auto first = std::find_if(state.firstSent.begin(), state.firstSent.end(),
                                    [&](const FirstSent& f) { return f.board == member.board; });
    uint32_t firstSent = state.nextSequence;
    if (first == state.firstSent.end()) {
      state.firstSent.push_back({member.board, firstSent});
    } else {
      firstSent = first->sequence;
    }
    Receipt receipt{member.board, 0, 0, {}, firstSent};
    if (const BoardRecord* record = state.Find(member.board)) {
      receipt.generation = record->generation;
      receipt.highest = record->Highest();
      receipt.missing = record->Missing();
    }
    packet.receipts.push_back(receipt);
  }
  return packet;
}

// The kept packets of this generation a member says it misses.
std::vector<std::string> ResendsFor(const LeagueState& state, const BoardRecord* record) {
  std::vector<std::string> names;
  if (!record || !record->receiptOfMine) return names;
  const Receipt& receipt = *record->receiptOfMine;
  if (receipt.generation != state.generation) return names;
  for (const SentPacket& sent : state.sent) {
    if (sent.generation != state.generation) continue;
    for (const SequenceRange& range : receipt.missing) {
      if (sent.sequence >= range.first && sent.sequence <= range.last)
        names.push_back(sent.fileName);
    }
  }
  return names;
}

void ForgetOldPackets(LeagueRun& run, LeagueState& state) {
  const int32_t today = DayNumber(run.door);
  std::erase_if(state.sent, [&](const SentPacket& sent) {
    if (today - sent.sentDay < kKeepSentDays) return false;
    pc::RemoveName(SentFolder(run) + "/" + sent.fileName);
    return true;
  });
  // A packet no longer kept cannot wait for a free outbound either.
  std::erase_if(state.pending, [&](const PendingAttach& pending) {
    return std::none_of(state.sent.begin(), state.sent.end(),
                        [&](const SentPacket& sent) { return sent.fileName == pending.fileName; });
  });
}

// The member list's own copy in the folder of kept packets, for the mailer to send.
std::string KeptListFile(LeagueRun& run, const MemberList& list, std::string* fault) {
  const std::string path = SentFolder(run) + "/" + MemberListFileName(list.header.sequence);
  int error = 0;
  const std::optional<std::string> bytes =
      pc::ReadWholeFile(run.door.machine, kMemberListFile, pc::kMostTextBytes, &error);
  if (!bytes) {
    *fault = std::string(kMemberListFile) + ": " + pc::FileErrorReason(error);
    return {};
  }
  const int written = pc::WriteFileWhole(path, *bytes);
  if (written != 0) {
    *fault = path + ": " + pc::FileErrorReason(written);
    return {};
  }
  return path;
}

struct AttachFigures {
  int members = 0;
  int resent = 0;
  int busy = 0;
};

AttachFigures AttachEverywhere(LeagueRun& run, SendContext& context, const std::string& packetName,
                               const std::string& listPath) {
  LeagueState& state = context.state;
  AttachFigures figures;
  std::vector<PendingAttach> stillPending;
  for (const Member& member : context.list.members) {
    if (member.board == run.config.boardNumber) continue;
    const BoardRecord* record = state.Find(member.board);
    std::vector<std::string> names;
    for (const PendingAttach& pending : state.pending) {
      if (pending.board == member.board) names.push_back(pending.fileName);
    }
    const std::vector<std::string> resends = ResendsFor(state, record);
    names.insert(names.end(), resends.begin(), resends.end());
    names.push_back(packetName);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::string> files;
    for (const std::string& name : names) files.push_back(SentFolder(run) + "/" + name);
    const bool listIsNews = !record || record->listSerial < context.list.header.sequence;
    if (!listPath.empty() && listIsNews && member.board != context.list.header.sender) {
      files.push_back(listPath);
    }
    const std::optional<FtnAddress> address = ParseFtnAddress(member.address);
    std::string fault = "no FTN address in the member list";
    const AttachResult result =
        address ? AttachFiles(PlaceOf(run.config.outbound, run.config.address.zone, *address),
                              files, run.busyWaitMs, &fault)
                : AttachResult::kFailed;
    if (result == AttachResult::kAttached) {
      ++figures.members;
      figures.resent += static_cast<int>(resends.size());
      continue;
    }
    ++figures.busy;
    run.err << "bulvsys: board " << member.board << " (" << member.address << "): " << fault
            << "; nothing was attached for it, the next send carries it\n";
    for (const std::string& name : names) stillPending.push_back({member.board, name});
  }
  state.pending = std::move(stillPending);
  return figures;
}

void RefuseFile(LeagueRun& run, LeagueState& state, const std::string& name, const std::string& why,
                uint16_t sender) {
  const std::string bad = BadFolderOf(run.config.inbound);
  pc::MakeDirectories(bad);
  std::string target = bad + "/" + name;
  for (int copy = 1; std::filesystem::exists(target) && copy < 1000; ++copy) {
    target = bad + "/" + name + "." + std::to_string(copy);
  }
  const bool moved = pc::RenameFile(run.config.inbound + "/" + name, target);
  if (why == "duplicate") {
    ++state.duplicates;
  } else {
    ++state.refused;
  }
  std::string fields = visitlog::LogQuoted("file", name) + visitlog::LogField("why", why);
  if (sender != 0) fields += visitlog::LogField("board", std::to_string(sender));
  if (!moved) fields += visitlog::LogField("kept", "inbound");
  Log(run, "league-refused", fields);
  run.out << "refused " << name << ": " << why << "\n";
}

}  // namespace

Verdict ApplyBoardPacket(LeagueState& state, const BoardPacket& packet, uint16_t myBoard,
                         std::string_view arrival) {
  const PacketHeader& header = packet.header;
  BoardRecord& record = RecordOf(state, header.sender);
  if (record.generation == 0 && record.received.empty()) {
    record.generation = header.generation;
    record.floor = header.sequence;  // a board first heard of: nothing before it was for us
  } else if (header.generation < record.generation) {
    return Verdict::kOldGeneration;
  } else if (header.generation > record.generation) {
    const uint32_t duplicates = record.duplicates;
    record = BoardRecord{};
    record.board = header.sender;
    record.generation = header.generation;
    record.floor = 1;
    record.duplicates = duplicates;
  }
  if (record.Holds(header.sequence)) {
    ++record.duplicates;
    return Verdict::kDuplicate;
  }
  record.floor = std::min(record.floor, header.sequence);
  for (const Receipt& receipt : packet.receipts) {
    if (receipt.board == myBoard && receipt.firstSent >= 1) {
      record.floor = std::min(record.floor, receipt.firstSent);
    }
  }
  AddToRanges(record.received, header.sequence);
  record.name = packet.boardName;
  record.lastArrival = std::string(arrival);
  TakeNewsAndNotes(state, packet, myBoard);
  if (header.sequence < record.standingsSequence) return Verdict::kLate;
  record.standingsSequence = header.sequence;
  record.standings = packet.standings;
  record.listSerial = packet.listSerial;
  record.receiptOfMine.reset();
  for (const Receipt& receipt : packet.receipts) {
    if (receipt.board == myBoard) record.receiptOfMine = receipt;
  }
  return Verdict::kApplied;
}

Screened ScreenPacket(std::string_view bytes, const LeagueConfig& config,
                      const std::optional<MemberList>& held) {
  Screened screened;
  std::string& why = screened.why;
  if (bytes.size() > kMaxPacketBytes) {
    why = "too-large";
    return screened;
  }
  const std::optional<PacketHeader> header = ReadHeader(bytes, &why);
  if (!header) return screened;
  if (header->league != config.leagueNumber) {
    why = "other-league";
    return screened;
  }
  if (!held) {
    why = "no-member-list";
    return screened;
  }
  if (header->kind == PacketKind::kMemberList) {
    const Member* coordinator = held->Find(held->header.sender);
    if (!coordinator || !SignatureHolds(bytes, coordinator->publicKey)) {
      why = "bad-signature";
      return screened;
    }
    screened.list = DecodeMemberList(bytes, &why);
    return screened;
  }
  const Member* sender = held->Find(header->sender);
  if (!sender) {
    why = "not-member";
    return screened;
  }
  if (header->sender == config.boardNumber) {
    why = "own-packet";
    return screened;
  }
  if (!SignatureHolds(bytes, sender->publicKey)) {
    why = "bad-signature";
    return screened;
  }
  screened.board = DecodeBoardPacket(bytes, &why);
  return screened;
}

std::optional<MemberList> CheckOwnList(std::string_view bytes, const LeagueConfig& config,
                                       std::string* fault) {
  if (bytes.size() > kMaxPacketBytes) {
    *fault = "too large for a member list";
    return std::nullopt;
  }
  std::optional<MemberList> list = DecodeMemberList(bytes, fault);
  if (!list) return std::nullopt;
  const Member* coordinator = list->Find(list->header.sender);
  if (list->header.league != config.leagueNumber) {
    *fault = "the list is of league " + std::to_string(list->header.league) + ", not " +
             std::to_string(config.leagueNumber);
  } else if (list->header.sender != config.coordinator || !coordinator) {
    *fault = "the list is not the coordinator's (board " + std::to_string(config.coordinator) + ")";
  } else if (!SignatureHolds(bytes, coordinator->publicKey)) {
    *fault = "the list's signature does not hold";
  } else {
    return list;
  }
  return std::nullopt;
}

std::optional<MemberList> ReadMemberList(door::Door& door, std::string* fault) {
  if (!pc::FileExists(door.machine, kMemberListFile)) {
    *fault = std::string(kMemberListFile) +
             ": no member list yet (bulvsys league create, or join with the coordinator's list)";
    return std::nullopt;
  }
  int error = 0;
  const std::optional<std::string> bytes =
      pc::ReadWholeFile(door.machine, kMemberListFile, pc::kMostTextBytes, &error);
  if (!bytes) {
    *fault = std::string(kMemberListFile) + ": " + pc::FileErrorReason(error);
    return std::nullopt;
  }
  std::string why;
  std::optional<MemberList> list = DecodeMemberList(*bytes, &why);
  if (!list) *fault = std::string(kMemberListFile) + ": damaged (" + why + ")";
  return list;
}

std::string PacketFileName(uint16_t board, uint32_t generation, uint32_t sequence) {
  char boardHex[8];
  std::snprintf(boardHex, sizeof boardHex, "%02X", board & 0xFF);
  return boardHex + Base36(generation % (36 * 36), 2) + Base36(sequence % (36 * 36 * 36 * 36), 4) +
         ".BLV";
}

std::string MemberListFileName(uint32_t serial) {
  return "BLVL" + Base36(serial % (36 * 36 * 36 * 36), 4) + ".BLM";
}

std::string BadFolderOf(const std::string& inbound) {
  std::string parent = inbound;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const size_t slash = parent.rfind('/');
  parent = slash == 0 ? std::string("/") : parent.substr(0, slash);
  return (parent == "/" ? "" : parent) + "/bad";
}

int32_t DayNumber(door::Door& door) {
  const pc::DosDate date = door.machine.GetDate();
  const std::chrono::sys_days days{std::chrono::year(date.year) /
                                   std::chrono::month(static_cast<unsigned>(date.month)) /
                                   std::chrono::day(static_cast<unsigned>(date.day))};
  return static_cast<int32_t>(days.time_since_epoch().count());
}

std::string ClockStamp(door::Door& door) {
  const pc::DosDate date = door.machine.GetDate();
  const pc::DosTime time = door.machine.GetTime();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d", date.year, date.month, date.day,
                time.hours, time.minutes);
  return stamp;
}

RunEnd SendPacket(LeagueRun& run) {
  const std::optional<pc::FileLock> lock = LockLeague(run);
  if (!lock) return RunEnd::kRefused;
  RunEnd failed = RunEnd::kRefused;
  std::optional<SendContext> context = PrepareSend(run, &failed);
  if (!context) return failed;
  LeagueState& state = context->state;
  const uint32_t generation = ReadGeneration(run.door);
  if (generation != state.generation) {
    state.generation = generation;
    state.nextSequence = 1;
    state.firstSent.clear();
  }
  const BoardPacket packet = BuildPacket(run, *context);
  const std::string bytes = EncodeBoardPacket(packet, context->keys.secretKey);
  const std::string name =
      PacketFileName(run.config.boardNumber, state.generation, packet.header.sequence);
  if (!pc::MakeDirectories(SentFolder(run))) {
    run.err << "bulvsys: cannot make the folder " << kSentFolder << "\n";
    return RunEnd::kFileError;
  }
  const int written = pc::WriteFileWhole(SentFolder(run) + "/" + name, bytes);
  if (written != 0) {
    run.err << "bulvsys: " << kSentFolder << "/" << name << ": " << pc::FileErrorReason(written)
            << "\n";
    return RunEnd::kFileError;
  }
  ForgetOldPackets(run, state);
  state.sent.push_back({state.generation, packet.header.sequence, name, DayNumber(run.door)});
  ++state.nextSequence;
  state.notesOut.clear();
  std::string fault;
  const std::string listPath = KeptListFile(run, context->list, &fault);
  if (listPath.empty()) run.err << "bulvsys: " << fault << "\n";
  const AttachFigures figures = AttachEverywhere(run, *context, name, listPath);
  const int saved = WriteLeagueState(run.door, state);
  if (saved != 0) {
    run.err << "bulvsys: " << kLeagueStateFile << ": " << pc::FileErrorReason(saved) << "\n";
    return RunEnd::kFileError;
  }
  Log(run, "league-send",
      visitlog::LogQuoted("file", name) +
          visitlog::LogField("generation", std::to_string(packet.header.generation)) +
          visitlog::LogField("sequence", std::to_string(packet.header.sequence)) +
          visitlog::LogField("players", std::to_string(packet.standings.size())) +
          visitlog::LogField("news", std::to_string(packet.news.size())) +
          visitlog::LogField("notes", std::to_string(packet.notes.size())) +
          visitlog::LogField("members", std::to_string(figures.members)) +
          visitlog::LogField("resent", std::to_string(figures.resent)) +
          visitlog::LogField("busy", std::to_string(figures.busy)));
  run.out << "sent " << name << ": generation " << packet.header.generation << ", sequence "
          << packet.header.sequence << ", " << packet.standings.size() << " players, "
          << packet.news.size() << " news, " << packet.notes.size() << " notes, to "
          << figures.members << " members (" << figures.resent << " resent)\n";
  return figures.busy == 0 ? RunEnd::kDone : RunEnd::kRefused;
}

RunEnd ReceivePackets(LeagueRun& run) {
  const std::optional<pc::FileLock> lock = LockLeague(run);
  if (!lock) return RunEnd::kRefused;
  std::string fault;
  std::optional<LeagueState> state = ReadLeagueState(run.door, &fault);
  if (!state) {
    run.err << "bulvsys: " << fault << "\n";
    return RunEnd::kFileError;
  }
  std::optional<MemberList> list = ReadMemberList(run.door, &fault);
  if (!pc::IsDirectory(run.config.inbound)) {
    run.err << "bulvsys: the inbound " << run.config.inbound << " is not a directory\n";
    return RunEnd::kFileError;
  }
  std::vector<std::string> names;
  for (const char* extension : {kListExtension, kPacketExtension}) {
    for (const std::string& name : pc::RegularFilesIn(run.config.inbound)) {
      if (EndsWith(name, extension)) names.push_back(name);
    }
  }
  const std::string arrival = ClockStamp(run.door);
  std::vector<std::string> applied;
  int refusedHere = 0;
  for (const std::string& name : names) {
    int error = 0;
    bool tooLarge = false;
    const std::optional<std::string> bytes =
        pc::ReadBoundedFile(run.config.inbound + "/" + name, kMaxPacketBytes, &error, &tooLarge);
    if (!bytes && !tooLarge) {
      run.err << "bulvsys: " << name << ": " << pc::FileErrorReason(error) << "\n";
      continue;
    }
    Screened screened;
    if (tooLarge) {
      screened.why = "too-large";
    } else {
      screened = ScreenPacket(*bytes, run.config, list);
    }
    if (screened.list && screened.list->header.sequence == list->header.sequence) {
      // The list held already, sent again to a board that had not said it holds it.
      Log(run, "league-receive",
          visitlog::LogQuoted("file", name) + visitlog::LogField("kind", "member-list") +
              visitlog::LogField("serial", std::to_string(list->header.sequence)) +
              visitlog::LogField("how", "held"));
      applied.push_back(name);
      continue;
    }
    if (screened.list && screened.list->header.sequence <= list->header.sequence) {
      // The coordinator's list held already (or an older one), sent on by a board that had not
      // said it holds the newest.
      Log(run, "league-receive",
          visitlog::LogQuoted("file", name) + visitlog::LogField("kind", "member-list") +
              visitlog::LogField("serial", std::to_string(screened.list->header.sequence)) +
              visitlog::LogField("how", "held"));
      applied.push_back(name);
      continue;
    }
    if (screened.list) {
      const int written = pc::ReplaceWholeFile(run.door.machine, kMemberListFile, *bytes);
      if (written != 0) {
        run.err << "bulvsys: " << kMemberListFile << ": " << pc::FileErrorReason(written) << "\n";
        continue;
      }
      list = std::move(screened.list);
      std::erase_if(state->boards,
                    [&](const BoardRecord& record) { return !list->Find(record.board); });
      Log(run, "league-receive",
          visitlog::LogQuoted("file", name) + visitlog::LogField("kind", "member-list") +
              visitlog::LogField("serial", std::to_string(list->header.sequence)));
      applied.push_back(name);
      continue;
    }
    if (!screened.board) {
      uint16_t sender = 0;
      if (bytes && bytes->size() >= HeaderOffsets::kBody) {
        sender =
            static_cast<uint16_t>(static_cast<uint8_t>((*bytes)[HeaderOffsets::kSender]) |
                                  static_cast<uint8_t>((*bytes)[HeaderOffsets::kSender + 1]) << 8);
      }
      RefuseFile(run, *state, name, screened.why, sender);
      ++refusedHere;
      continue;
    }
    const BoardPacket& packet = *screened.board;
    const Verdict verdict = ApplyBoardPacket(*state, packet, run.config.boardNumber, arrival);
    const uint16_t sender = packet.header.sender;
    if (verdict == Verdict::kDuplicate || verdict == Verdict::kOldGeneration) {
      RefuseFile(run, *state, name, verdict == Verdict::kDuplicate ? "duplicate" : "old-generation",
                 sender);
      ++refusedHere;
      continue;
    }
    Log(run, "league-receive",
        visitlog::LogQuoted("file", name) + visitlog::LogField("board", std::to_string(sender)) +
            visitlog::LogField("generation", std::to_string(packet.header.generation)) +
            visitlog::LogField("sequence", std::to_string(packet.header.sequence)) +
            visitlog::LogField("how", verdict == Verdict::kApplied ? "applied" : "late"));
    applied.push_back(name);
  }
  const int saved = WriteLeagueState(run.door, *state);
  if (saved != 0) {
    run.err << "bulvsys: " << kLeagueStateFile << ": " << pc::FileErrorReason(saved) << "\n";
    return RunEnd::kFileError;
  }
  for (const std::string& name : applied) pc::RemoveName(run.config.inbound + "/" + name);
  std::optional<data::GameSnapshot> game = data::ReadGameSnapshot(run.door, &fault);
  if (game) {
    const std::vector<LeaguePlayer> own = OwnStandings(*game, run.door.machine.GetDate().day);
    const std::vector<BoardStandings> boards =
        LeagueBoards(*state, run.config.boardNumber, run.config.boardName, own);
    const LeagueTable table = RankLeague(boards, kBulletinPlaces, 0, "");
    const std::string problem = WriteLeagueBulletin(run.door, run.config.leagueName, table);
    if (!problem.empty()) run.err << "bulvsys: " << problem << "\n";
  }
  run.out << "received " << applied.size() << " league files, refused " << refusedHere << "\n";
  return RunEnd::kDone;
}

RunEnd ShowStatus(LeagueRun& run) {
  std::string fault;
  std::optional<LeagueState> state = ReadLeagueState(run.door, &fault);
  if (!state) {
    run.err << "bulvsys: " << fault << "\n";
    return RunEnd::kFileError;
  }
  const std::optional<MemberList> list = ReadMemberList(run.door, &fault);
  run.out << "League " << run.config.leagueNumber << " \"" << run.config.leagueName
          << "\", this board " << run.config.boardNumber << " \"" << run.config.boardName
          << "\" at " << FormatFtnAddress(run.config.address) << "\n";
  const uint32_t generation = ReadGeneration(run.door);
  const uint32_t nextSequence = generation == state->generation ? state->nextSequence : 1;
  run.out << "This board: generation " << generation << ", next sequence " << nextSequence << ", "
          << state->sent.size() << " packets kept for resends\n";
  if (!list) {
    run.out << fault << "\n";
  } else {
    run.out << "Member list " << list->header.sequence << " of the coordinator, board "
            << list->header.sender << ":\n";
    for (const Member& member : list->members) {
      run.out << "  " << member.board << " \"" << member.name << "\" " << member.address << " key "
              << Fingerprint(member.publicKey);
      const BoardRecord* record = state->Find(member.board);
      if (member.board == run.config.boardNumber) {
        run.out << " (this board)\n";
      } else if (!record) {
        run.out << ": nothing received yet\n";
      } else {
        run.out << ": generation " << record->generation << ", last sequence " << record->Highest()
                << " received " << record->lastArrival << ", missing in transit "
                << RangesText(record->Missing()) << ", " << record->standings.size() << " players, "
                << record->duplicates << " duplicates\n";
      }
    }
  }
  size_t waiting = 0;
  for (const PendingAttach& pending : state->pending) {
    run.out << "Waiting for a free outbound: " << pending.fileName << " for board " << pending.board
            << "\n";
    ++waiting;
  }
  if (list) {
    for (const Member& member : list->members) {
      const std::optional<FtnAddress> address = ParseFtnAddress(member.address);
      if (!address || member.board == run.config.boardNumber) continue;
      const OutboundPlace place = PlaceOf(run.config.outbound, run.config.address.zone, *address);
      int error = 0;
      bool tooLarge = false;
      const std::optional<std::string> flow =
          pc::ReadBoundedFile(place.flowFile, 1 << 20, &error, &tooLarge);
      if (!flow) continue;
      size_t lines = 0;
      for (size_t at = 0; at < flow->size();) {
        const size_t end = flow->find('\n', at);
        const std::string_view line = std::string_view(*flow).substr(at, end - at);
        if (!line.empty() && line.front() != '~') ++lines;
        if (end == std::string::npos) break;
        at = end + 1;
      }
      if (lines > 0) {
        run.out << "In the outbound for board " << member.board << ": " << lines << " files\n";
        waiting += lines;
      }
    }
  }
  if (waiting == 0) run.out << "Nothing waits in the outbound.\n";
  const std::vector<std::string> bad = pc::RegularFilesIn(BadFolderOf(run.config.inbound));
  run.out << "Refused: " << state->refused << " (" << bad.size() << " files in "
          << BadFolderOf(run.config.inbound) << "), duplicates dropped: " << state->duplicates
          << "\n";
  return RunEnd::kDone;
}

}  // namespace league
