/*
 * Keeps the league state in one binary file, and the game's generation in a small text file beside
 * it. EncodeLeagueState and DecodeLeagueState are mirror images: fields carry no names or tags, so
 * both must go through them in the same order. ChangeLeagueState is the way to alter the state,
 * since it holds the lock from the read until the write is done. The range functions record which
 * sequence numbers have arrived and work out the gaps, and they rely on ranges that are sorted,
 * apart and not touching.
 */
#include "league/league_state.h"

#include <algorithm>
#include <charconv>

#include "league/wire.h"
#include "pc/dos_file.h"
#include "pc/file_lock.h"
#include "pc/plain_file.h"
#include "pc/run_time_error.h"
#include "pc/text_file.h"

namespace league {
namespace {

inline constexpr char kStateMagic[] = "BLVS";
// Must change whenever the order or width of a stored field does, because the decoder would
// otherwise read old bytes as the wrong fields.
constexpr uint8_t kStateVersion = 1;

template <typename T, typename WriteOne>
void WriteList(WireWriter& out, const std::vector<T>& items, WriteOne writeOne) {
  out.U32(static_cast<uint32_t>(items.size()));
  for (const T& item : items) writeOne(item);
}

// Reads a count and then that many items. `leastBytes` is the smallest size one item can have in
// the file. Too low a figure only loosens the check on the count, but one above the true least
// would refuse good files.
template <typename T, typename ReadOne>
void ReadList(WireReader& in, std::vector<T>& items, size_t leastBytes, size_t totalBytes,
              ReadOne readOne) {
  const size_t count = in.U32();
  // Checked before the resize, so a damaged count cannot ask for a huge allocation. A count of
  // 1000000 ranges at 8 bytes each needs 8000000 bytes, and fails if only 500 are left.
  if (count * leastBytes > totalBytes - std::min(totalBytes, in.offset())) in.Fail();
  if (in.failed()) return;
  items.resize(count);
  for (T& item : items) readOne(item);
}

void WriteRanges(WireWriter& out, const std::vector<SequenceRange>& ranges) {
  WriteList(out, ranges, [&](const SequenceRange& range) {
    out.U32(range.first);
    out.U32(range.last);
  });
}

void ReadRanges(WireReader& in, std::vector<SequenceRange>& ranges, size_t total) {
  ReadList(in, ranges, 8, total, [&](SequenceRange& range) {
    range.first = in.U32();
    range.last = in.U32();
  });
}

void WritePlayer(WireWriter& out, const LeaguePlayer& player) {
  out.Text(player.name);
  out.I64(player.netWorth);
  out.U8(player.turnsToday);
  out.U8(player.lastPlayedDay);
}

void ReadPlayer(WireReader& in, LeaguePlayer& player) {
  player.name = in.Text();
  player.netWorth = in.I64();
  player.turnsToday = in.U8();
  player.lastPlayedDay = in.U8();
}

// Must take the fields in the order in which WriteNote puts them out.
void ReadNote(WireReader& in, Note& note) {
  note.toBoard = in.U16();
  note.toName = in.Text();
  note.fromName = in.Text();
  note.text = in.Text();
}

void WriteBoard(WireWriter& out, const BoardRecord& board) {
  out.U16(board.board);
  out.Text(board.name);
  out.U32(board.generation);
  out.U32(board.floor);
  WriteRanges(out, board.received);
  out.U32(board.standingsSequence);
  WriteList(out, board.standings, [&](const LeaguePlayer& p) { WritePlayer(out, p); });
  out.U32(board.listSerial);
  // One byte says whether a receipt follows. Without it ReadBoard could not tell the receipt's
  // generation from the length of the arrival text.
  out.U8(board.receiptOfMine ? 1 : 0);
  if (board.receiptOfMine) {
    out.U32(board.receiptOfMine->generation);
    out.U32(board.receiptOfMine->highest);
    WriteRanges(out, board.receiptOfMine->missing);
  }
  out.Text(board.lastArrival);
  out.U32(board.duplicates);
}

void ReadBoard(WireReader& in, BoardRecord& board, size_t total) {
  board.board = in.U16();
  board.name = in.Text();
  board.generation = in.U32();
  board.floor = in.U32();
  ReadRanges(in, board.received, total);
  board.standingsSequence = in.U32();
  ReadList(in, board.standings, 11, total, [&](LeaguePlayer& p) { ReadPlayer(in, p); });
  board.listSerial = in.U32();
  if (in.U8() != 0) {
    Receipt receipt;
    receipt.generation = in.U32();
    receipt.highest = in.U32();
    ReadRanges(in, receipt.missing, total);
    board.receiptOfMine = receipt;
  }
  board.lastArrival = in.Text();
  board.duplicates = in.U32();
}

}  // namespace

bool BoardRecord::Holds(uint32_t sequence) const {
  for (const SequenceRange& range : received) {
    if (sequence >= range.first && sequence <= range.last) return true;
  }
  return false;
}

// Walks the ranges with `next` as the lowest number not yet accounted for. With floor 3 and
// received 5-6 and 9-9, it gives 3-4 and 7-8. Numbers above the last range are not reported, so a
// board with nothing received has nothing missing.
std::vector<SequenceRange> BoardRecord::Missing() const {
  std::vector<SequenceRange> missing;
  uint32_t next = floor;
  for (const SequenceRange& range : received) {
    if (range.first > next) missing.push_back({next, range.first - 1});
    // The larger of the two is kept so that a range lying wholly below the floor does not pull
    // `next` back under it.
    next = std::max(next, range.last + 1);
  }
  return missing;
}

// The pointer leads into `boards` and is no longer valid once that vector grows or is reordered.
// Null when the board has no record yet.
BoardRecord* LeagueState::Find(uint16_t board) {
  for (BoardRecord& record : boards) {
    if (record.board == board) return &record;
  }
  return nullptr;
}

const BoardRecord* LeagueState::Find(uint16_t board) const {
  // The cast only lets both forms share one search, which changes nothing, and the result is const
  // again for the caller.
  return const_cast<LeagueState*>(this)->Find(board);
}

bool AddToRanges(std::vector<SequenceRange>& ranges, uint32_t sequence) {
  // Finds the first range that ends at or after the number. It is the only one that could hold it,
  // and the one before it the only one that could end just below it.
  auto at = std::lower_bound(ranges.begin(), ranges.end(), sequence,
                             [](const SequenceRange& range, uint32_t s) { return range.last < s; });
  if (at != ranges.end() && at->first <= sequence) return false;
  const bool joinsBefore = at != ranges.begin() && std::prev(at)->last + 1 == sequence;
  const bool joinsAfter = at != ranges.end() && at->first == sequence + 1;
  // The number fills the gap between two ranges: adding 4 to 1-3 and 5-7 stretches the first to
  // 1-7 and erases the second. Extending just one of them would leave two touching ranges.
  if (joinsBefore && joinsAfter) {
    std::prev(at)->last = at->last;
    ranges.erase(at);
  } else if (joinsBefore) {
    std::prev(at)->last = sequence;
  } else if (joinsAfter) {
    at->first = sequence;
  } else {
    ranges.insert(at, {sequence, sequence});
  }
  return true;
}

std::string EncodeLeagueState(const LeagueState& state) {
  WireWriter out;
  out.Raw(std::string_view(kStateMagic, 4));
  out.U8(kStateVersion);
  out.U32(state.generation);
  out.U32(state.nextSequence);
  WriteList(out, state.firstSent, [&](const FirstSent& first) {
    out.U16(first.board);
    out.U32(first.sequence);
  });
  WriteList(out, state.boards, [&](const BoardRecord& board) { WriteBoard(out, board); });
  out.U32(state.newsSerial);
  WriteList(out, state.news, [&](const LeagueNewsLine& line) {
    out.U32(line.serial);
    out.U16(line.board);
    out.Text(line.text);
  });
  WriteList(out, state.notesIn, [&](const ArrivedNote& note) {
    out.U16(note.fromBoard);
    WriteNote(out, note.note);
  });
  WriteList(out, state.notesOut, [&](const Note& note) { WriteNote(out, note); });
  WriteList(out, state.ownNewsSent, [&](const std::string& line) { out.Text(line); });
  WriteList(out, state.readers, [&](const NewsReader& reader) {
    out.Text(reader.player);
    out.U32(reader.serial);
  });
  WriteList(out, state.sent, [&](const SentPacket& packet) {
    out.U32(packet.generation);
    out.U32(packet.sequence);
    out.Text(packet.fileName);
    out.U32(static_cast<uint32_t>(packet.sentDay));
  });
  WriteList(out, state.pending, [&](const PendingAttach& attach) {
    out.U16(attach.board);
    out.Text(attach.fileName);
  });
  out.U32(state.duplicates);
  out.U32(state.refused);
  return std::move(out.bytes());
}

// Gives a state only when every byte was used as expected. A text shorter than four bytes already
// fails the comparison of the magic, so the cut after it stays within the text.
std::optional<LeagueState> DecodeLeagueState(std::string_view bytes) {
  if (bytes.substr(0, 4) != std::string_view(kStateMagic, 4)) return std::nullopt;
  WireReader in(bytes.substr(4));
  const size_t total = bytes.size() - 4;
  LeagueState state;
  if (in.U8() != kStateVersion) return std::nullopt;
  state.generation = in.U32();
  state.nextSequence = in.U32();
  // The figure handed to each ReadList comes from the field widths: here 2 + 4 = 6, and for a sent
  // packet 4 + 4 + 1 + 4 = 13, with a text counted as one byte at least. It needs another look
  // when a field is added or removed.
  ReadList(in, state.firstSent, 6, total, [&](FirstSent& first) {
    first.board = in.U16();
    first.sequence = in.U32();
  });
  ReadList(in, state.boards, 20, total, [&](BoardRecord& board) { ReadBoard(in, board, total); });
  state.newsSerial = in.U32();
  ReadList(in, state.news, 7, total, [&](LeagueNewsLine& line) {
    line.serial = in.U32();
    line.board = in.U16();
    line.text = in.Text();
  });
  ReadList(in, state.notesIn, 5, total, [&](ArrivedNote& note) {
    note.fromBoard = in.U16();
    ReadNote(in, note.note);
  });
  ReadList(in, state.notesOut, 5, total, [&](Note& note) { ReadNote(in, note); });
  ReadList(in, state.ownNewsSent, 1, total, [&](std::string& line) { line = in.Text(); });
  ReadList(in, state.readers, 5, total, [&](NewsReader& reader) {
    reader.player = in.Text();
    reader.serial = in.U32();
  });
  ReadList(in, state.sent, 13, total, [&](SentPacket& packet) {
    packet.generation = in.U32();
    packet.sequence = in.U32();
    packet.fileName = in.Text();
    packet.sentDay = static_cast<int32_t>(in.U32());
  });
  ReadList(in, state.pending, 3, total, [&](PendingAttach& attach) {
    attach.board = in.U16();
    attach.fileName = in.Text();
  });
  state.duplicates = in.U32();
  state.refused = in.U32();
  // One check at the end covers all the reads above. Bytes left over are refused too, as they mean
  // the layout was not the one expected.
  if (in.failed() || !in.AtEnd()) return std::nullopt;
  return state;
}

std::optional<LeagueState> ReadLeagueState(door::Door& door, std::string* fault) {
  // Only a missing file gives a fresh state. If an unreadable one did so too, the next write would
  // replace the standings and start the sequence numbers at 1 again.
  if (!pc::FileExists(door.machine, kLeagueStateFile)) return LeagueState{};
  int error = 0;
  const std::optional<std::string> bytes =
      pc::ReadWholeFile(door.machine, kLeagueStateFile, pc::kMostTextBytes, &error);
  if (!bytes) {
    *fault = std::string(kLeagueStateFile) + ": " + pc::FileErrorReason(error);
    return std::nullopt;
  }
  std::optional<LeagueState> state = DecodeLeagueState(*bytes);
  if (!state) *fault = std::string(kLeagueStateFile) + ": damaged";
  return state;
}

int WriteLeagueState(door::Door& door, const LeagueState& state) {
  return pc::ReplaceWholeFile(door.machine, kLeagueStateFile, EncodeLeagueState(state));
}

bool ChangeLeagueState(door::Door& door, int lockWaitMs,
                       const std::function<bool(LeagueState& state)>& change, std::string* fault) {
  // Must live until the function returns, so that no other holder of the lock can write between
  // this read and this write. The lock has a file of its own because the state file is replaced by
  // a rename, which would leave a lock on the old one.
  const std::optional<pc::FileLock> lock =
      pc::FileLock::LockWithin(door.machine, kLeagueLockFile, lockWaitMs);
  if (!lock) {
    *fault = std::string(kLeagueLockFile) + ": held by a send or a receive";
    return false;
  }
  std::optional<LeagueState> state = ReadLeagueState(door, fault);
  if (!state) return false;
  // Nothing to store is still a success, so the caller gets true and the file is left alone.
  if (!change(*state)) return true;
  const int written = WriteLeagueState(door, *state);
  if (written != 0) *fault = std::string(kLeagueStateFile) + ": " + pc::FileErrorReason(written);
  return written == 0;
}

uint32_t ReadGeneration(door::Door& door) {
  if (!pc::FileExists(door.machine, kGenerationFile)) return 1;
  int error = 0;
  const std::optional<std::string> text =
      pc::ReadWholeFile(door.machine, kGenerationFile, pc::kMostTextBytes, &error);
  // Stays 1 when the file cannot be read or does not begin with a number, since from_chars leaves
  // its target alone on failure. In "3\n" it stops at the line feed and gives 3.
  uint32_t generation = 1;
  if (text) {
    const char* end = text->data() + text->size();
    std::from_chars(text->data(), end, generation);
  }
  return std::max<uint32_t>(generation, 1);
}

int RaiseGeneration(door::Door& door) {
  // The first raise finds no file, counts that as generation 1 and writes 2.
  const uint32_t next = ReadGeneration(door) + 1;
  return pc::ReplaceWholeFile(door.machine, kGenerationFile, std::to_string(next) + "\n");
}

}  // namespace league
