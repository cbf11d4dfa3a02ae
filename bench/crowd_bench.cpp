// The crowded game. Sixteen callers, each a whole game (a machine, a door, a session) in a forked
// process of his own as a board's nodes run their doors, play one rerolled game with a full player
// file and a busy message file together (BULVNODE.CFG 16): purchases and sales of one share, views
// of a company, their statistics, waits and the menu, round and round, for three days' visits of
// ten turns each. Each presses his next key as soon as the door waits for one. Measured: the game
// lock's hold times (told by the machine's afterGameLockHeld: each effect, and each command's
// effects together, from one command prompt to the next) and the time from each key to the door's
// next wait for a key. Beside it, the same script played by one caller alone, in a game of one
// caller at a time; and the crowd once more, each caller pausing before every key as a very fast
// typist would (a board's callers, unlike the script, do not press keys back to back).

#include "bench/crowd_bench.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/fixtures.h"
#include "data/player_file.h"
#include "data/session.h"
#include "door/door.h"
#include "game/session_driver.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/random.h"

namespace bench {
namespace {

constexpr int kCrowd = 16;
constexpr int kFullHouse = 99;  // every seat of a game taken
// The back-to-back crowd's answer, at the 99th percentile: under what a caller could notice.
constexpr double kCrowdAnswerP99Ms = 1.5;
constexpr int kDays = 3;
constexpr double kLockPerCommandMs = 1.0;
constexpr double kAnswerTimesOneCaller = 2.0;
constexpr std::string_view kCommandCycle = "PVSYW?";
// The pause of the pacing callers before each key: up to fifty keys a second, ten times as fast as
// a quick typist.
constexpr int kTypistPauseMs = 20;

std::string BrokerName(int k) { return "Broker " + std::to_string(k + 1); }

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// What one caller measured.
struct Measures {
  std::vector<double> answerMs;   // key to the door's next wait
  std::vector<double> holdMs;     // each hold of the game lock
  std::vector<double> commandMs;  // the holds of each command together
  double heldSinceCommandMs = 0;
  bool commandSeen = false;
};

// A caller who answers every question at once from his script, and times the door's answers.
class ScriptedCaller final : public pc::Console {
 public:
  ScriptedCaller(int id, Measures& measures, int pauseMs)
      : id_(id), measures_(measures), pause_(std::chrono::milliseconds(pauseMs)) {}

  void Write(uint8_t ch) override { Shown(std::string_view(reinterpret_cast<char*>(&ch), 1)); }
  void SetForeground(int) override {}
  void SetBackground(int) override {}
  void Clear() override { Shown("<CLS>"); }
  void NewLine() override { Shown("\r\n"); }
  bool KeyWaiting() override {
    if (ready_) return true;
    if (!polled_) {
      polled_ = true;
      return false;
    }
    const Clock::time_point now = Clock::now();
    if (timing_) {
      measures_.answerMs.push_back(MsSince(given_));
      timing_ = false;
      waitingSince_ = now;
    }
    // The pause slept here, as the door's idle wait sleeps until the key arrives.
    if (now - waitingSince_ < pause_) std::this_thread::sleep_until(waitingSince_ + pause_);
    if (keys_.empty()) {
      keys_ = Decide();
      shown_.clear();
    }
    given_ = Clock::now();
    timing_ = true;
    ready_ = true;
    return true;
  }
  uint8_t ReadKey() override {
    const auto key = static_cast<uint8_t>(keys_.front());
    keys_.erase(0, 1);
    ready_ = false;
    polled_ = false;
    given_ = Clock::now();
    return key;
  }
  bool InputEnded() override { return false; }
  void SetSilent(bool) override {}

 private:
  void Shown(std::string_view text) {
    // Only the end of what was shown is looked at: the question the door waits at.
    shown_ += text;
    if (shown_.size() > 4096) shown_.erase(0, shown_.size() - 512);
    polled_ = false;
  }

  std::string Decide() {
    const std::string_view s = shown_;
    if (EndsWith(s, "[PRESS SPACE]")) return " ";
    if (EndsWith(s, "Turns Remain] --==> ")) {
      if (measures_.commandSeen) measures_.commandMs.push_back(measures_.heldSinceCommandMs);
      measures_.commandSeen = true;
      measures_.heldSinceCommandMs = 0;
      asked_ = false;
      return std::string(1, kCommandCycle[static_cast<size_t>(step_++) % kCommandCycle.size()]);
    }
    if (EndsWith(s, "[ Company Number ] [ ? = List ] --==> ") ||
        EndsWith(s, "[ Company # ] [ ? = Full List ] --==> ")) {
      if (asked_) return "Q";  // asked again: nothing of it held
      asked_ = true;
      const int company = 1 + (id_ + step_) % kCompanies;
      return std::to_string(company) + (company < 10 ? "\r" : "");
    }
    if (EndsWith(s, " Max ] --==> ")) return EndsWith(s, "[  0 Max ] --==> ") ? "Q" : "1\r";
    if (EndsWith(s, "At The New Price ] --==> [Y/N] <==--")) return "Y";
    if (EndsWith(s, "[ Exit Bullvane ] --==> [Y/N] <==--")) return "Y";
    if (EndsWith(s, "[Y/N] <==--")) return "N";  // the offers at the end of the visit
    return "Q";
  }

  int id_;
  Measures& measures_;
  std::string shown_;
  std::string keys_;
  bool polled_ = false;
  bool ready_ = false;
  bool asked_ = false;
  bool timing_ = false;
  int step_ = 0;
  Clock::duration pause_;
  Clock::time_point given_;
  Clock::time_point waitingSince_;
};

// The visits of caller `id`, a day each.
void PlayVisits(int id, Measures& measures, const std::string& dropDirectory, int pauseMs) {
  ScriptedCaller caller(id, measures, pauseMs);
  pc::Generator random;
  random.Seed(static_cast<uint64_t>(id) + 1);
  for (int day = 1; day <= kDays; ++day) {
    pc::ScriptedClock clock;
    clock.SetDate(2026, 12, day);
    clock.SetTime(12, 0, 0);
    pc::MachineSetup setup;
    setup.console = &caller;
    setup.clock = &clock;
    setup.random = &random;
    setup.afterGameLockHeld = [&measures](int64_t heldNs) {
      const double ms = static_cast<double>(heldNs) / 1e6;
      measures.holdMs.push_back(ms);
      measures.heldSinceCommandMs += ms;
    };
    pc::Machine machine(setup);
    door::Door door(machine);
    data::Session session(door);
    try {
      game::RunGame(session, {"/W", "1", dropDirectory});
    } catch (const pc::ProgramExit&) {
    }
    measures.commandSeen = false;
  }
}

// The player file with `callers` brokers who have not played yet, then the bench's others.
void SeatBrokers(const ScratchDir& dir, int callers) {
  std::string players = dir.Read(data::kPlayerFile);
  for (int k = 0; k < callers; ++k) {
    const size_t at = static_cast<size_t>(k + 1) * data::kPlayerRecordSize;
    data::PlayerRecord record =
        data::DecodePlayerRecord(reinterpret_cast<const uint8_t*>(players.data()) + at);
    record.name.Assign(BrokerName(k));
    record.cash = Real48(500000);
    record.lastPlayedDay = data::kNeverPlayedDay;
    record.turnsLeft = 0;
    record.ansiColour = 0;
    data::EncodePlayerRecord(record, reinterpret_cast<uint8_t*>(players.data()) + at);
  }
  dir.Write(data::kPlayerFile, players);
}

void WriteValues(std::ofstream& out, const std::vector<double>& values) {
  const uint64_t count = values.size();
  out.write(reinterpret_cast<const char*>(&count), sizeof count);
  out.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(count * sizeof(double)));
}

void ReadValues(std::ifstream& in, std::vector<double>& values) {
  uint64_t count = 0;
  in.read(reinterpret_cast<char*>(&count), sizeof count);
  const size_t at = values.size();
  values.resize(at + count);
  in.read(reinterpret_cast<char*>(values.data() + at),
          static_cast<std::streamsize>(count * sizeof(double)));
}

// `callers` brokers play at once in a game whose setting is `setting` ("" for none), each in a
// process of his own, as the nodes of a board run their doors; each pauses `pauseMs` before a key.
Measures Play(int callers, const std::string& setting, int pauseMs = 0) {
  const BenchGame game(1000, /*remoteCaller=*/false);
  SeatBrokers(game.dir(), callers);
  if (!setting.empty()) game.dir().Write("BULVNODE.CFG", setting);
  std::vector<pid_t> children;
  for (int k = 0; k < callers; ++k) {
    const std::string node = "NODE" + std::to_string(k + 1);
    std::filesystem::create_directories(game.dir().File(node));
    game.dir().Write(node + "/CHAIN.TXT", WwivDropFile(BrokerName(k), /*remote=*/false));
    const pid_t pid = fork();
    if (pid < 0) throw BenchError("cannot fork a caller");
    if (pid == 0) {
      int code = 0;
      try {
        std::filesystem::current_path(game.dir().path());
        Measures measures;
        PlayVisits(k, measures, node, pauseMs);
        std::ofstream out(game.dir().File("MEASURE." + std::to_string(k)), std::ios::binary);
        WriteValues(out, measures.answerMs);
        WriteValues(out, measures.holdMs);
        WriteValues(out, measures.commandMs);
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw BenchError("a caller failed");
  }
  Measures all;
  for (int k = 0; k < callers; ++k) {
    std::ifstream in(game.dir().File("MEASURE." + std::to_string(k)), std::ios::binary);
    ReadValues(in, all.answerMs);
    ReadValues(in, all.holdMs);
    ReadValues(in, all.commandMs);
  }
  if (all.answerMs.empty() || (!setting.empty() && all.commandMs.empty())) {
    throw BenchError("the crowd's callers answered nothing");
  }
  return all;
}

double Worst(const std::vector<double>& values) {
  double worst = 0;
  for (const double v : values) worst = std::max(worst, v);
  return worst;
}

}  // namespace

std::vector<Figure> CrowdFigures() {
  const std::string setting = std::to_string(kCrowd) + "\r\n";
  const Measures single = Play(1, "");
  const Measures alone = Play(1, setting);
  const Measures pair = Play(2, setting);
  const Measures crowd = Play(kCrowd, setting);
  const Measures typist = Play(1, setting, kTypistPauseMs);
  const Measures typists = Play(kCrowd, setting, kTypistPauseMs);
  const Measures fullHouse = Play(kFullHouse, std::to_string(kFullHouse) + "\r\n", kTypistPauseMs);
  const double aloneP99 = Percentile(alone.answerMs, 99);
  return {
      {"game lock held per command, 16 callers, median", Median(crowd.commandMs), "ms",
       kLockPerCommandMs},
      {"game lock held per command, 16 callers, worst", Worst(crowd.commandMs), "ms", {}},
      {"game lock held per effect, 16 callers, median", Median(crowd.holdMs), "ms", {}},
      {"game lock held per effect, 16 callers, worst", Worst(crowd.holdMs), "ms", {}},
      {"effects per command, 16 callers",
       static_cast<double>(crowd.holdMs.size()) / static_cast<double>(crowd.commandMs.size()),
       "",
       {}},
      {"key to answer, one caller, a game of one at a time, p99",
       Percentile(single.answerMs, 99),
       "ms",
       {}},
      {"key to answer, one caller alone, median", Median(alone.answerMs), "ms", {}},
      {"key to answer, one caller alone, p99", aloneP99, "ms", {}},
      {"key to answer, 2 callers, p99", Percentile(pair.answerMs, 99), "ms", {}},
      {"key to answer, 16 callers, median", Median(crowd.answerMs), "ms", {}},
      {"key to answer, 16 callers, p90", Percentile(crowd.answerMs, 90), "ms", {}},
      {"key to answer, 16 callers, p99", Percentile(crowd.answerMs, 99), "ms", kCrowdAnswerP99Ms},
      {"  / one caller alone", Percentile(crowd.answerMs, 99) / aloneP99, "x", {}},
      {"keys answered, 16 callers", static_cast<double>(crowd.answerMs.size()), "", {}},
      {"game lock held per command, 16 typists (a key each 20 ms), median",
       Median(typists.commandMs), "ms", kLockPerCommandMs},
      {"key to answer, one typist alone, p99", Percentile(typist.answerMs, 99), "ms", {}},
      {"key to answer, 16 typists, median", Median(typists.answerMs), "ms", {}},
      {"key to answer, 16 typists, p99", Percentile(typists.answerMs, 99), "ms",
       kAnswerTimesOneCaller * Percentile(typist.answerMs, 99)},
      {"game lock held per command, 99 typists, median", Median(fullHouse.commandMs), "ms",
       kLockPerCommandMs},
      {"key to answer, 99 typists (every seat), median", Median(fullHouse.answerMs), "ms", {}},
      {"key to answer, 99 typists (every seat), p99", Percentile(fullHouse.answerMs, 99), "ms",
       kAnswerTimesOneCaller * Percentile(typist.answerMs, 99)},
  };
}

}  // namespace bench
