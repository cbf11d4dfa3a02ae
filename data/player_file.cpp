#include "data/player_file.h"

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "data/company_table.h"
#include "data/record_codec.h"
#include "data/record_file.h"
#include "data/session.h"
#include "pc/undo_journal.h"

namespace data {

namespace {

using codec::kSizeOf;

// The record of BULV.PLY, field by field.
constexpr int kNameAt = 0;
constexpr int kCashAt = kNameAt + kSizeOf<ShortString<40>>;
constexpr int kHoldingsAt = kCashAt + kSizeOf<Real48>;
constexpr int kNetWorthAt = kHoldingsAt + kSizeOf<Entries<Real48>>;
constexpr int kLoanInstallmentAt = kNetWorthAt + kSizeOf<Real48>;
constexpr int kInstallmentsLeftAt = kLoanInstallmentAt + kSizeOf<Real48>;
constexpr int kLastPlayedDayAt = kInstallmentsLeftAt + kSizeOf<int16_t>;
constexpr int kSpareByteAt = kLastPlayedDayAt + 1;
constexpr int kTurnsLeftAt = kSpareByteAt + 1;
constexpr int kAnsiColourAt = kTurnsLeftAt + 1;
constexpr int kLineFeedsAt = kAnsiColourAt + 1;
static_assert(kCashAt == 41 && kHoldingsAt == 47 && kNetWorthAt == 167 &&
              kInstallmentsLeftAt == 179 && kLastPlayedDayAt == 181 && kLineFeedsAt == 185);
static_assert(kLineFeedsAt + 1 == kPlayerRecordSize);

template <class Record, class Visitor>
void Layout(Record& r, const Visitor& field) {
  field(kNameAt, r.name);
  field(kCashAt, r.cash);
  field(kHoldingsAt, r.holdings);
  field(kNetWorthAt, r.netWorth);
  field(kLoanInstallmentAt, r.loanInstallment);
  field(kInstallmentsLeftAt, r.installmentsLeft);
  field(kLastPlayedDayAt, r.lastPlayedDay);
  field(kSpareByteAt, r.spareByte);
  field(kTurnsLeftAt, r.turnsLeft);
  field(kAnsiColourAt, r.ansiColour);
  field(kLineFeedsAt, r.lineFeeds);
}

using RecordBytes = std::array<uint8_t, kPlayerRecordSize>;

RecordFile OpenPlayers(door::Door& door, pc::FileMode mode = pc::FileMode::kRead) {
  return RecordFile(door, kPlayerFile, kPlayerRecordSize, kMaxPlayerRecords, mode);
}

PlayerRecord RecordAt(const std::vector<uint8_t>& all, int record) {
  return DecodePlayerRecord(all.data() + static_cast<size_t>(record) * kPlayerRecordSize);
}

void WriteRecord(RecordFile& file, int record, const PlayerRecord& value) {
  RecordBytes bytes{};
  EncodePlayerRecord(value, bytes.data());
  file.Write(record, bytes);
}

}  // namespace

PlayerRecord DecodePlayerRecord(const uint8_t* bytes) {
  PlayerRecord record;
  Layout(record, codec::Decoder(bytes));
  return record;
}

void EncodePlayerRecord(const PlayerRecord& record, uint8_t* bytes) {
  Layout(record, codec::Encoder(bytes));
}

Real48 NetWorthAt(Real48 cash, const Entries<Real48>& holdings, const Entries<Real48>& price) {
  Real48 worth(0);
  for (int i = 1; i <= kEntries; ++i) worth = worth + holdings[i] * price[i];
  return worth + cash;
}

void FindPlayer(Session& session) {
  RecordFile file = OpenPlayers(session.door);
  const std::vector<uint8_t> all = file.ReadAll();
  session.currentName = session.door.caller.CallerName;
  session.lookupResult = kPlayerNotFound;
  for (int k = 0; k < file.Count(); ++k) {
    session.recordBuffer = RecordAt(all, k);
    if (session.recordBuffer.name.Equals(session.currentName)) {
      session.currentRecord = k + 1;
      session.lookupResult = kPlayerFound;
      break;
    }
  }
}

void LoadPlayer(Session& session) {
  session.recordBuffer = ReadPlayerRecord(session.door, session.currentRecord - 1);
  const PlayerRecord& r = session.recordBuffer;
  CurrentPlayer& p = session.player;
  p.holdings = r.holdings;
  p.cash = r.cash;
  session.currentName = r.name.Text();
  p.loanInstallment = r.loanInstallment;
  p.installmentsLeft = r.installmentsLeft;
  p.spareByte = r.spareByte;
  session.door.AnsiEnabled = r.ansiColour != 0;
  session.door.LineFeedsEnabled = r.lineFeeds != 0;
  session.turnsLeft = r.turnsLeft;
  session.savedNetWorth = r.netWorth;
}

void RestartFallenPrices(Market& market) {
  for (int i = 1; i <= kCompanies; ++i) {
    if (market.price[i] == Real48(0)) market.price[i] = Real48(100.0);
    if (market.collapsed[i] == 1) market.price[i] = Real48(10.0);
  }
}

namespace {

using TableBytes = std::array<uint8_t, kCompanyTableSize>;

TableBytes MarketBytes(const Market& market) {
  TableBytes bytes{};
  EncodeCompanyTable(StoredColumns(market), bytes.data());
  return bytes;
}

// The market, over record 0 of BULV.CMP, and the caller's record `r`, written together: journaled
// first with one wait for the disk for both, then written, the market first.
void WriteMarketAndCaller(Session& session, RecordFile& players, const PlayerRecord& r) {
  RecordFile table(session.door, kCompanyTableFile, kCompanyTableSize, kOneRecord,
                   pc::FileMode::kReadWrite);
  const TableBytes market = MarketBytes(session.market);
  RecordBytes record{};
  EncodePlayerRecord(r, record.data());
  const int caller = session.currentRecord - 1;
  const pc::PlannedWrite writes[] = {
      {table.file(), 0, market},
      {players.file(), int64_t{caller} * kPlayerRecordSize, record},
  };
  pc::JournalAhead(session.door.machine, writes);
  table.Write(0, market);
  players.Write(caller, record);
}

// `r` (the record buffer, or a copy of it) brought up to the working copy, as a save of `mode`
// writes it.
void CopyWorkingCopy(const Session& session, SaveMode mode, PlayerRecord& r) {
  const CurrentPlayer& p = session.player;
  r.holdings = p.holdings;
  r.netWorth = NetWorthAt(p.cash, p.holdings, session.market.price);
  r.cash = p.cash;
  r.loanInstallment = p.loanInstallment;
  r.installmentsLeft = static_cast<int16_t>(p.installmentsLeft);
  r.ansiColour = session.door.AnsiEnabled ? 1 : 0;
  r.lineFeeds = session.door.LineFeedsEnabled ? 1 : 0;
  r.turnsLeft = static_cast<uint8_t>(session.turnsLeft);
  if (mode != SaveMode::kRevalue) {
    r.lastPlayedDay = static_cast<uint8_t>(session.today);
    r.name.Assign(session.door.caller.CallerName);
    r.spareByte = p.spareByte;
  }
}

}  // namespace

void SaveGame(Session& session, SaveMode mode, const LockHeld&) {
  const pc::UndoScope save(session.door.machine);  // the market and the caller saved together
  RecordFile players = OpenPlayers(session.door, pc::FileMode::kReadWrite);
  players.Count();  // a damaged player file stops the save before anything is written
  if (mode == SaveMode::kClosing) RestartFallenPrices(session.market);
  PlayerRecord& r = session.recordBuffer;
  CopyWorkingCopy(session, mode, r);
  WriteMarketAndCaller(session, players, r);
  if (mode != SaveMode::kRevalue) session.savedNetWorth = r.netWorth;
}

void StoreCallerAndMarket(Session& session, const LockHeld&) {
  const pc::UndoScope save(session.door.machine);
  RecordFile players = OpenPlayers(session.door, pc::FileMode::kReadWrite);
  players.Count();
  PlayerRecord r = session.recordBuffer;  // every field is set below: the buffer stays as it is
  CopyWorkingCopy(session, SaveMode::kNormal, r);
  WriteMarketAndCaller(session, players, r);
  session.savedNetWorth = r.netWorth;
}

void ReloadCallerHoldings(Session& session) {
  const PlayerRecord stored = ReadPlayerRecord(session.door, session.currentRecord - 1);
  session.player.cash = stored.cash;
  session.player.holdings = stored.holdings;
}

void LoadPlayerNames(Session& session) {
  const std::vector<PlayerRecord> records = ReadAllPlayerRecords(session.door);
  session.playerNames.clear();
  for (const PlayerRecord& r : records) session.playerNames.push_back(r.name.Text());
  session.playerCount = static_cast<int>(records.size());
}

int CountPlayerRecords(door::Door& door) { return OpenPlayers(door).Count(); }

PlayerRecord ReadPlayerRecord(door::Door& door, int record) {
  RecordFile file = OpenPlayers(door);
  RecordBytes bytes{};
  file.Read(record, bytes);
  return DecodePlayerRecord(bytes.data());
}

void WritePlayerRecord(door::Door& door, int record, const PlayerRecord& value, const LockHeld&) {
  RecordFile file = OpenPlayers(door, pc::FileMode::kReadWrite);
  WriteRecord(file, record, value);
}

std::vector<PlayerRecord> ReadAllPlayerRecords(door::Door& door) {
  RecordFile file = OpenPlayers(door);
  const std::vector<uint8_t> all = file.ReadAll();
  std::vector<PlayerRecord> records;
  records.reserve(static_cast<size_t>(file.Count()));
  for (int k = 0; k < file.Count(); ++k) records.push_back(RecordAt(all, k));
  return records;
}

void RewritePlayerRecords(door::Door& door,
                          const std::function<bool(int record, PlayerRecord& value)>& change,
                          const LockHeld&) {
  RecordFile file = OpenPlayers(door, pc::FileMode::kReadWrite);
  const std::vector<uint8_t> all = file.ReadAll();
  // Every record changed first, then the changed ones journaled together (one wait for the disk)
  // and written back in order.
  std::vector<std::pair<int, RecordBytes>> changed;
  for (int k = 0; k < file.Count(); ++k) {
    PlayerRecord value = RecordAt(all, k);
    if (!change(k, value)) continue;
    changed.emplace_back(k, RecordBytes{});
    EncodePlayerRecord(value, changed.back().second.data());
  }
  std::vector<pc::PlannedWrite> writes;
  for (const auto& [k, bytes] : changed) {
    writes.push_back({file.file(), int64_t{k} * kPlayerRecordSize, bytes});
  }
  pc::JournalAhead(door.machine, writes);
  for (const auto& [k, bytes] : changed) file.Write(k, bytes);
}

void CreatePlayerFile(door::Door& door, const PlayerRecord& sentinel) {
  ReplacePlayerFile(door, {sentinel});
}

void ReplacePlayerFile(door::Door& door, const std::vector<PlayerRecord>& records) {
  std::vector<uint8_t> bytes(records.size() * kPlayerRecordSize);
  for (size_t k = 0; k < records.size(); ++k) {
    EncodePlayerRecord(records[k], bytes.data() + k * kPlayerRecordSize);
  }
  ReplaceRecordFile(door, kPlayerFile, kPlayerRecordSize, bytes);
}

}  // namespace data
