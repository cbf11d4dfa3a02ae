#pragma once
// What a board holds of its league, in files of the league's own beside the game's (no file of the
// game changes for a league):
//   BULVLEAG.DAT  the state: this board's generation and next sequence number, every member's
//                 standings and what has arrived of its packets, the news and notes that came in,
//                 the notes this board's callers wrote for other boards, the packets kept for
//                 resends
//   BULVLEAG.LST  the newest member list the coordinator signed, as it arrived
//   BULVLEAG.GEN  this board's game generation: one number, raised by every reroll
//   BULVLEAG.OUT/ the packets this board sent, kept 60 days to be sent again when asked
// Every rule that compares packets compares generations and sequence numbers: the clock of this
// board only stamps what the sysop is shown and ages the kept packets.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "league/packet.h"

namespace league {

inline constexpr char kLeagueStateFile[] = "BULVLEAG.DAT";
inline constexpr char kMemberListFile[] = "BULVLEAG.LST";
inline constexpr char kGenerationFile[] = "BULVLEAG.GEN";
inline constexpr char kSentFolder[] = "BULVLEAG.OUT";
inline constexpr char kLeagueLockFile[] = "BULVLEAG.LCK";
constexpr int kKeepSentDays = 60;
constexpr size_t kKeptLeagueNews = 200;
constexpr size_t kKeptArrivedNotes = 1000;

// What this board holds of another member's packets and standings.
struct BoardRecord {
  uint16_t board = 0;
  std::string name;
  uint32_t generation = 0;
  uint32_t floor = 0;                   // the first sequence number looked for in this generation
  std::vector<SequenceRange> received;  // in order, apart and not touching
  uint32_t standingsSequence = 0;       // the packet the standings came from
  std::vector<LeaguePlayer> standings;
  uint32_t listSerial = 0;               // the member list it said it holds
  std::optional<Receipt> receiptOfMine;  // what it said it has of this board's packets
  std::string lastArrival;               // by this board's clock, for the status only
  uint32_t duplicates = 0;

  uint32_t Highest() const { return received.empty() ? 0 : received.back().last; }
  bool Holds(uint32_t sequence) const;
  // The sequence numbers from the floor to the highest that have not arrived.
  std::vector<SequenceRange> Missing() const;
};

struct LeagueNewsLine {
  uint32_t serial = 0;  // rises by one per line received here
  uint16_t board = 0;
  std::string text;
};

struct ArrivedNote {
  uint16_t fromBoard = 0;
  Note note;
};

// How far a player of this board has read the league's news.
struct NewsReader {
  std::string player;
  uint32_t serial = 0;
};

struct SentPacket {
  uint32_t generation = 0;
  uint32_t sequence = 0;
  std::string fileName;  // in BULVLEAG.OUT/
  int32_t sentDay = 0;   // days since 1970-01-01 by this board's clock: the 60 days' count
};

// A kept packet that could not be attached for a member yet (its outbound was busy).
struct PendingAttach {
  uint16_t board = 0;
  std::string fileName;
};

// The first packet of this board's generation that was sent to a member.
struct FirstSent {
  uint16_t board = 0;
  uint32_t sequence = 0;
};

struct LeagueState {
  uint32_t generation = 0;  // of this board's last packet
  uint32_t nextSequence = 1;
  std::vector<FirstSent> firstSent;  // of this generation
  std::vector<BoardRecord> boards;
  uint32_t newsSerial = 0;
  std::vector<LeagueNewsLine> news;
  std::vector<ArrivedNote> notesIn;
  std::vector<Note> notesOut;
  std::vector<std::string> ownNewsSent;  // this board's news lines its last packet carried
  std::vector<NewsReader> readers;
  std::vector<SentPacket> sent;
  std::vector<PendingAttach> pending;
  uint32_t duplicates = 0;
  uint32_t refused = 0;

  BoardRecord* Find(uint16_t board);
  const BoardRecord* Find(uint16_t board) const;
};

std::string EncodeLeagueState(const LeagueState& state);
std::optional<LeagueState> DecodeLeagueState(std::string_view bytes);

// The state from the game directory: a fresh one when the file is missing; nothing, with the
// reason in `*fault`, when it cannot be read or is damaged.
std::optional<LeagueState> ReadLeagueState(door::Door& door, std::string* fault);
// Writes it whole (built beside and renamed into place). 0 or the reason.
int WriteLeagueState(door::Door& door, const LeagueState& state);

// Reads the state under the league's lock (waiting up to `lockWaitMs`), lets `change` change it
// and writes it back when `change` says it changed it. False, with the reason in `*fault`, when
// the lock or the file could not be had; nothing is written then.
bool ChangeLeagueState(door::Door& door, int lockWaitMs,
                       const std::function<bool(LeagueState& state)>& change, std::string* fault);

// The game's generation: 1 while no reroll has raised it.
uint32_t ReadGeneration(door::Door& door);
// Raised by one; a reroll calls it where a league is set up. 0 or the reason.
int RaiseGeneration(door::Door& door);

// Adds `sequence` to the ranges (kept in order, touching ones joined); false when it was there.
bool AddToRanges(std::vector<SequenceRange>& ranges, uint32_t sequence);

}  // namespace league
