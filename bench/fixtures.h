#pragma once
// The data files the benchmarks play on: a board rerolled by the real bulvrr from the sample files,
// then a full player file and a message file of a chosen size, written through the record codecs.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_support.h"

namespace bench {

inline constexpr char kBenchCaller[] = "Bench Caller";

// CHAIN.TXT of WWIV for `caller`; its line 15 says whether he calls in on the port.
std::string WwivDropFile(std::string_view caller, bool remote);
inline constexpr int kPlayerRecords = 100;  // the sentinel and 99 players: a full board
// What a caller's messages screen finds in BULV.MSG besides the mail of others: items shown to
// him (news and messages to all posted today, messages left for him) and news that has expired
// since the last caller, which the screen frees.
struct MessageMix {
  int shown = 0;
  int expired = 0;
};
// A busy day on the board: a screenful of items for the caller and a day's worth of expired news.
inline constexpr MessageMix kBusyDay{20, 10};

// BULV.MSG of `records` records as an old board has it. Record 0 is the welcome news, freed long
// ago; then, each spread evenly over the file, the items of `mix` and a free record in every
// twentieth; personal messages to players who have not called since in all the others. Every text
// is different, so a post's duplicate test reads the whole file.
std::string MessageFileBytes(int records, int today, MessageMix mix);

// BULV.PLY: `sentinel` (the rerolled record 0), kBenchCaller as record 1 (has not played today,
// with colour), then players with cash and holdings of their own, kPlayerRecords in all.
std::string PlayerFileBytes(std::string_view sentinel);

// The day of the month now, by the local clock (what the game's DayOfMonth gives).
int TodayOfMonth();

// A game directory: the sample board rerolled by build/bulvrr, BULV.PLY as above, BULV.MSG of
// `messages` records of a busy day, CHAIN.TXT for kBenchCaller. Restore puts the files back as they
// were made.
class BenchGame {
 public:
  BenchGame(int messages, bool remoteCaller);
  void Restore() const;
  const ScratchDir& dir() const { return dir_; }

 private:
  ScratchDir dir_;
  std::vector<std::pair<std::string, std::string>> files_;
};

}  // namespace bench
