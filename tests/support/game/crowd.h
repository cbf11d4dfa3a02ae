#pragma once
// Several brokers playing one game at once, in memory: each broker's visit is a whole game of its
// own (a machine, a door, a session) on a thread of its own, over the one scratch game directory
// that is the current directory, with real files and real file locks. Only one visit moves at a
// time: each stops whenever it waits for a key, and the crowd decides which moves next and gives it
// that key. The brokers are local callers who answer what their screens ask from a plan of
// commands; their draws come from a stream of their own, which reseeding does not touch.
//
// Two ways of running the same brokers on the same files:
// - Interleaved: the next broker to move is drawn at random at every key.
// - OneAtATime: a replay of an interleaved run in which the steps that wrote the game's files
//   (its effects, each made between two keys) come in the order they came in that run, and every
//   other step of a broker (his questions and answers) comes right before his next effect, so that
//   nothing happens between a question and its effect. A broker answers as he did in the
//   interleaved run; an answer that his question no longer takes (asked again) is given up as he
//   would give it up. The game is sound when both runs end with the same files.
//
// No test framework here: what goes wrong comes back as faults.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/game/data_file_checks.h"

namespace testing_support {

// One command of a broker's plan.
struct Intent {
  enum class Kind { kBuy, kSell, kWait, kRisk, kLoan, kExamine, kGift, kForce, kView, kStatistics };
  Kind kind = Kind::kWait;
  int entry = 0;    // the company or entry bought, sold, forced or viewed
  int player = 0;   // the player number examined, given to or forced
  long amount = 0;  // the quantity, the money given or borrowed
};

struct Broker {
  std::string name;          // a player of the game (or a first-time caller)
  std::vector<Intent> plan;  // then he quits
  uint64_t drawSeed = 1;     // his stream of draws
  int messageTo = 0;         // the player number he writes to as he leaves; 0 for none
};

// A question of the game that a broker answers from his plan: these answers are what a replay
// gives again.
enum class Question { kCommand, kEntry, kQuantity, kAmount, kPlayer, kView };

struct Answer {
  Question question;
  std::string keys;
};

struct CrowdRun {
  std::vector<int> effectOrder;  // the broker of every step that wrote the game's files, in order
  // Each broker's answers, one group per command prompt.
  std::vector<std::vector<std::vector<Answer>>> answers;
  std::vector<std::string> screens;  // what each broker's screen showed, all of it
  FileSet files;                     // the data files and BULVNODE.DAT at the end
  std::vector<std::string> faults;
};

// Runs the brokers' visits at once, the next one to move drawn with `scheduleSeed`, on the files in
// the current directory (BULVNODE.CFG lets them all in).
CrowdRun RunInterleaved(const std::vector<Broker>& brokers, uint64_t scheduleSeed);

// The same brokers on the same files, one effect at a time in the order of `interleaved`.
CrowdRun RunOneAtATime(const std::vector<Broker>& brokers, const CrowdRun& interleaved);

// The files with what no comparison of two games should look at taken out: the net worth each
// player record carries (its cash and holdings at the prices of the moment of its last save, which
// differs with the moment an effect happens to write it), and the bytes past the length of every
// text of the player file, the company table and the message file (which nothing reads).
FileSet WhatCounts(FileSet files);

// The data files and BULVNODE.DAT of the current directory.
FileSet ReadCrowdFiles();

}  // namespace testing_support
