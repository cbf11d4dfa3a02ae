#pragma once
// BULV.PLY, the player file: 186-byte records, record 0 the sentinel "Mr. BIG BUCKS", real players
// records 1..99 in the order they first called. Every operation opens the file, works and closes
// it.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "data/game_lock.h"
#include "data/market_entries.h"
#include "door/door.h"
#include "real48/real48.h"
#include "real48/short_string.h"

namespace data {

struct Session;
struct Market;

constexpr int kPlayerRecordSize = 186;
constexpr int kMaxPlayerRecords = 100;  // the sentinel and 99 players
constexpr uint8_t kNeverPlayedDay = 50;
inline constexpr char kPlayerFile[] = "BULV.PLY";
inline constexpr char kSentinelName[] = "Mr. BIG BUCKS";

struct PlayerRecord {
  ShortString<40> name;
  Real48 cash;
  Entries<Real48> holdings;
  Real48 netWorth;  // cash + holdings at the prices of the record's last save
  Real48 loanInstallment;
  int16_t installmentsLeft = 0;
  uint8_t lastPlayedDay = 0;  // 1..31, or kNeverPlayedDay
  uint8_t spareByte = 0;
  uint8_t turnsLeft = 0;
  uint8_t ansiColour = 0;
  uint8_t lineFeeds = 0;
};

PlayerRecord DecodePlayerRecord(const uint8_t* bytes);  // kPlayerRecordSize bytes
void EncodePlayerRecord(const PlayerRecord& record, uint8_t* bytes);

// The session's working copy of the caller's record. The name is the session's currentName, the
// turns the session's turnsLeft, the colour and line-feed choices the door kit's flags.
struct CurrentPlayer {
  Real48 cash;
  Entries<Real48> holdings;
  Real48 loanInstallment;
  int installmentsLeft = 0;
  uint8_t spareByte = 0;
};

enum class SaveMode { kNormal = 1, kClosing = 2, kRevalue = 3 };

// Lookup results of FindPlayer.
constexpr int kPlayerFound = 1;
constexpr int kPlayerNotFound = 5;

void FindPlayer(Session& session);
void LoadPlayer(Session& session);
void SaveGame(Session& session, SaveMode mode, const LockHeld& held);
void LoadPlayerNames(Session& session);  // playerNames and playerCount

// The closing save's restart of fallen prices: a company at 0 restarts at 100, one that collapsed
// in the session at 10.
void RestartFallenPrices(Market& market);

// For a game of several callers, where the files are the world and the working copy only a view of
// them: the market and the caller's record written as a normal save writes them, the record buffer
// left as it is; and the cash and holdings of the caller's stored record (what other callers may
// have changed: a gift, a forced sale, a restructuring, a split) put into the working copy.
void StoreCallerAndMarket(Session& session, const LockHeld& held);
void ReloadCallerHoldings(Session& session);

// Record-level access for the commands that read and change other players' records at once.
// `record` is the 0-based record number (player n is record n - 1). Every operation stops the run
// with the run-time error report when BULV.PLY is damaged (shorter than one record, or not a whole
// number of records), when a record read is not in the file, or when a write would leave a gap.
int CountPlayerRecords(door::Door& door);
PlayerRecord ReadPlayerRecord(door::Door& door, int record);
void WritePlayerRecord(door::Door& door, int record, const PlayerRecord& value,
                       const LockHeld& held);  // in place or appended
std::vector<PlayerRecord> ReadAllPlayerRecords(door::Door& door);
// Reads every record in order and writes back in place each one that `change` reports it changed:
// under the game lock, so that the records read are the ones written back.
void RewritePlayerRecords(door::Door& door,
                          const std::function<bool(int record, PlayerRecord& value)>& change,
                          const LockHeld& held);
// Creates BULV.PLY anew holding only `sentinel` (the reroll).
void CreatePlayerFile(door::Door& door, const PlayerRecord& sentinel);
// Replaces BULV.PLY as a whole with `records` (the sentinel first): built beside the old file and
// renamed into its place, so a failure on the way leaves the old file whole.
void ReplacePlayerFile(door::Door& door, const std::vector<PlayerRecord>& records);

// The net worth a save stores: the sum of holdings[i] * price[i] over entries 1..20, in entry
// order, then plus cash.
Real48 NetWorthAt(Real48 cash, const Entries<Real48>& holdings, const Entries<Real48>& price);

}  // namespace data
