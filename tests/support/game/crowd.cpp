#include "tests/support/game/crowd.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <thread>

#include "data/company_table.h"
#include "data/game_lock.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "data/session.h"
#include "data/shared_session.h"
#include "door/door.h"
#include "game/session_driver.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/random.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/machine/scratch_directory.h"

namespace testing_support {
namespace {

constexpr auto kStepTimeout = std::chrono::seconds(60);
constexpr const char* kCrowdFiles[] = {"BULV.CFG", "BULV.CMP", "BULV.PLY", "BULV.MSG",
                                       "BULVNODE.DAT"};
constexpr int kMostUnknownPrompts = 20;

bool IsCrowdFile(std::string_view name) {
  for (const char* file : kCrowdFiles) {
    if (name == file) return true;
  }
  return false;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Which visit may move: the crowd's thread hands it to one visit at a time and waits until the
// visit gives it back (when it waits for its next key, or its run ends).
class Baton {
 public:
  explicit Baton(size_t visits) : finished_(visits, false) {}

  // A visit's thread, before it first moves.
  void Start(int id) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return holder_ == id; });
  }
  // A visit's thread: the baton back to the crowd, and a wait until the crowd hands it over again.
  void Pass(int id) {
    std::unique_lock lock(mutex_);
    holder_ = kCrowd;
    changed_.notify_all();
    changed_.wait(lock, [&] { return holder_ == id; });
  }
  void Finish(int id) {
    std::unique_lock lock(mutex_);
    finished_[static_cast<size_t>(id)] = true;
    holder_ = kCrowd;
    changed_.notify_all();
  }
  // The crowd's thread: `id` moves until it gives the baton back. False when it does not in time.
  bool Move(int id) {
    std::unique_lock lock(mutex_);
    holder_ = id;
    changed_.notify_all();
    return changed_.wait_for(lock, kStepTimeout, [&] { return holder_ == kCrowd; });
  }
  bool Finished(int id) {
    std::unique_lock lock(mutex_);
    return finished_[static_cast<size_t>(id)];
  }

 private:
  static constexpr int kCrowd = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  int holder_ = kCrowd;
  std::vector<bool> finished_;
};

// A broker's draws: a stream of his own that reseeding leaves alone. The coin toss (the one draw
// of two) always falls as he calls it (heads), so that nobody is left without the cash to buy.
class StreamedDraws final : public pc::RandomSource {
 public:
  explicit StreamedDraws(uint64_t seed) : stream_(seed) {}
  void Seed(uint64_t) override {}
  uint32_t Next(uint32_t n) override {
    if (n == 2) return 1;
    return static_cast<uint32_t>(stream_() % n);
  }

 private:
  std::mt19937_64 stream_;
};

std::string TwoDigits(int n) { return n < 10 ? std::to_string(n) + "\r" : std::to_string(n); }
std::string Amount(long n) { return std::to_string(n) + "\r"; }

// The number shown right before `label` in the last place it appears ("[ 66 Max ]", "[ $ 5 Max ]"),
// or nothing.
std::optional<long> NumberBefore(const std::string& shown, std::string_view label) {
  const size_t at = shown.rfind(label);
  if (at == std::string::npos || at == 0) return std::nullopt;
  size_t start = at;
  while (start > 0 && shown[start - 1] >= '0' && shown[start - 1] <= '9') --start;
  if (start == at) return std::nullopt;
  long value = std::strtol(shown.substr(start, at - start).c_str(), nullptr, 10);
  if (start > 0 && shown[start - 1] == '-') value = -value;
  return value;
}

// The cash of the last cash field shown: "[ $ 12345 ] ".
std::optional<long> CashShown(const std::string& shown) {
  const size_t at = shown.rfind("[ $ ");
  if (at == std::string::npos) return std::nullopt;
  const size_t end = shown.find(" ]", at);
  if (end == std::string::npos) return std::nullopt;
  return std::strtol(shown.substr(at + 4, end - at - 4).c_str(), nullptr, 10);
}

// What a broker answers. From his plan in an interleaved run (his answers recorded); from the
// answers of that run in a replay.
class Brain {
 public:
  Brain(const Broker& broker, std::vector<std::vector<Answer>>* recorded, bool replay)
      : broker_(broker), answers_(recorded), replay_(replay) {}

  std::string Decide(const std::string& shown) {
    const std::string_view s = shown;
    if (EndsWith(s, "[PRESS SPACE]")) return " ";
    if (EndsWith(s, "Do You Want Ansi Colors [Y/N]")) return "N";
    if (EndsWith(s, "Do You Need Line Feeds [Y/N]")) return "N";
    if (EndsWith(s, "Turns Remain] --==> ")) return Command();
    if (EndsWith(s, "[ Exit Bullvane ] --==> [Y/N] <==--")) return "Y";
    if (EndsWith(s, "At The New Price ] --==> [Y/N] <==--")) return "Y";
    if (EndsWith(s, "[ Examine At The New Fee ] --==> [Y/N] <==--")) return "Y";
    if (EndsWith(s, "[ Do You Want To Take A Risk ] --==> [Y/N] <==--")) return "Y";
    if (EndsWith(s, "--==> [H/T] <==--")) return "H";
    if (EndsWith(s, "[ Loan From Bank ] --==> [Y/N] <==--")) return "Y";
    if (EndsWith(s, "[ Do You Still Want A Loan ] --==> [Y/N] <==--")) return "Y";
    if (EndsWith(s, "] --==> [Y/N] <==--") && s.find("To Examine It Will Cost") != s.npos) {
      return "Y";
    }
    if (EndsWith(s, "[ Sending Money ] --==> [Y/N] <==--")) return "Y";
    if (EndsWith(s, "[ Send Message ] --==> [Y/N] <==--")) {
      const bool write = broker_.messageTo != 0 && !messageWritten_;
      messageWritten_ = true;
      return write ? "Y" : "N";
    }
    if (EndsWith(s, "= Send To All ] ---===> ")) return TwoDigits(broker_.messageTo);
    if (EndsWith(s, " On Next Line \r\n---===> "))
      return "Good trading from " + broker_.name + "\r";
    if (EndsWith(s, "[ View Company Board ] --==> [Y/N] <==--")) return "N";
    if (EndsWith(s, "[ View Player Rankings ] --==> [Y/N] <==--")) return "Y";
    if (EndsWith(s, "[ Send A Note ] --==> [Y/N] <==--")) return "N";
    if (EndsWith(s, "[ Company Number ] [ ? = List ] --==> ")) return Give(Question::kEntry, shown);
    if (EndsWith(s, " Max ] --==> ")) return Give(Question::kQuantity, shown);
    if (EndsWith(s, " How Much ] --==> ")) return Give(Question::kAmount, shown);
    if (EndsWith(s, "[ Examine Player Number ] --==> ") ||
        EndsWith(s, "[ Send Money To Player Number ] [ ? = List ] --==> ") ||
        EndsWith(s, "[ Force Sale On Player # ] [ ? = List ] --==> ")) {
      return Give(Question::kPlayer, shown);
    }
    if (EndsWith(s, "[ Company # ] [ ? = Full List ] --==> ")) return Give(Question::kView, shown);
    ++unknown_;
    const size_t tail = shown.size() > 160 ? shown.size() - 160 : 0;
    faults.push_back(broker_.name + ": a question the brokers do not know: ..." +
                     shown.substr(tail));
    return "Q";
  }

  bool Lost() const { return unknown_ > kMostUnknownPrompts; }
  std::vector<std::string> faults;

 private:
  static char KeyOf(Intent::Kind kind) {
    switch (kind) {
      case Intent::Kind::kBuy:
        return 'P';
      case Intent::Kind::kSell:
        return 'S';
      case Intent::Kind::kWait:
        return 'W';
      case Intent::Kind::kRisk:
        return 'T';
      case Intent::Kind::kLoan:
        return 'L';
      case Intent::Kind::kExamine:
        return 'E';
      case Intent::Kind::kGift:
        return 'M';
      case Intent::Kind::kForce:
        return 'F';
      case Intent::Kind::kView:
        return 'V';
      case Intent::Kind::kStatistics:
        return 'Y';
    }
    return 'Q';
  }

  std::string Command() {
    if (replay_) {
      group_ = started_ ? group_ + 1 : 0;
      started_ = true;
      at_ = 1;
      if (group_ >= answers_->size()) {
        faults.push_back(broker_.name + ": the replay has more commands than the run it replays");
        return "Q";
      }
      return (*answers_)[group_].front().keys;
    }
    const std::string key =
        planned_ < broker_.plan.size() ? std::string(1, KeyOf(broker_.plan[planned_].kind)) : "Q";
    ++planned_;
    answers_->push_back({{Question::kCommand, key}});
    asked_.clear();
    return key;
  }

  std::string Give(Question question, const std::string& shown) {
    if (replay_) {
      if (started_ && group_ < answers_->size()) {
        const std::vector<Answer>& group = (*answers_)[group_];
        if (at_ < group.size() && group[at_].question == question) return group[at_++].keys;
      }
      return "Q";  // asked again, or a question the run did not ask: given up
    }
    std::string keys = "Q";
    const bool again = std::find(asked_.begin(), asked_.end(), question) != asked_.end();
    asked_.push_back(question);
    if (!again && planned_ >= 1 && planned_ <= broker_.plan.size()) {
      keys = Planned(question, broker_.plan[planned_ - 1], shown);
    }
    answers_->back().push_back({question, keys});
    return keys;
  }

  static std::string Planned(Question question, const Intent& intent, const std::string& shown) {
    switch (question) {
      case Question::kEntry:
      case Question::kView:
        return TwoDigits(intent.entry);
      case Question::kPlayer:
        return TwoDigits(intent.player);
      case Question::kQuantity: {
        const std::optional<long> max = NumberBefore(shown, " Max ]");
        return max && intent.amount <= *max ? Amount(intent.amount) : "Q";
      }
      case Question::kAmount: {
        const std::optional<long> cash = CashShown(shown);
        return cash && intent.amount <= *cash ? Amount(intent.amount) : "Q";
      }
      case Question::kCommand:
        break;
    }
    return "Q";
  }

  const Broker& broker_;
  std::vector<std::vector<Answer>>* answers_;
  bool replay_;
  size_t planned_ = 0;           // the plan's commands begun
  bool started_ = false;         // in a replay: the first command prompt has come
  size_t group_ = 0;             // its group of answers
  size_t at_ = 0;                // its next answer
  std::vector<Question> asked_;  // the questions of the command under way
  bool messageWritten_ = false;
  int unknown_ = 0;
};

// A broker's screen and keyboard. A key is pressed only once the program waits for one (it asks
// the keyboard twice with nothing shown in between); the broker then gives the baton back, and
// when it comes to him again he presses the next key of his answer.
class BrokerConsole final : public pc::Console {
 public:
  BrokerConsole(Brain& brain, Baton& baton, int id) : brain_(brain), baton_(baton), id_(id) {}

  void Write(uint8_t ch) override { Show(std::string(1, static_cast<char>(ch))); }
  void SetForeground(int) override {}
  void SetBackground(int) override {}
  void Clear() override { Show("<CLS>"); }
  void NewLine() override { Show("\r\n"); }
  bool KeyWaiting() override {
    if (ready_) return true;
    if (!polled_) {
      polled_ = true;
      return false;
    }
    baton_.Pass(id_);
    if (keys_.empty()) {
      keys_ = brain_.Decide(shown_);
      shown_.clear();
    }
    ready_ = true;
    return true;
  }
  uint8_t ReadKey() override {
    const auto key = static_cast<uint8_t>(keys_.front());
    keys_.erase(0, 1);
    ready_ = false;
    polled_ = false;
    return key;
  }
  bool InputEnded() override { return brain_.Lost(); }
  void SetSilent(bool) override {}

  std::string screen;

 private:
  void Show(const std::string& text) {
    shown_ += text;
    screen += text;
    polled_ = false;
  }

  Brain& brain_;
  Baton& baton_;
  int id_;
  std::string shown_;  // since the last answer was decided
  std::string keys_;   // what is left of the answer
  bool polled_ = false;
  bool ready_ = false;
};

std::string NodeDirectory(int id) { return "NODE" + std::to_string(id + 1); }

struct Visit {
  Visit(const Broker& b, Baton& baton, int id, std::vector<std::vector<Answer>>* answers,
        bool replay)
      : broker(b), brain(b, answers, replay), console(brain, baton, id) {}
  const Broker& broker;
  Brain brain;
  BrokerConsole console;
  std::atomic<long> writes{0};
  std::string fault;
  data::Session* session = nullptr;  // while the visit runs
};

// What a broker's game would hold if the files were its world at every moment: its market and its
// cash and holdings read again, as every effect of the game reads them. In a replay this is done
// before each of his steps (his thread waits for a key meanwhile), so that none of his questions
// shows him anything but the files as they stand; a game that keeps a working copy it should have
// read again writes what the replay does not.
void SeeTheFiles(data::Session& session) {
  data::ReloadMarket(session);
  const data::GameLock lock = data::WaitForGame(session.door);
  const data::SharedSession shared = data::ReadSharedSession(session.door, lock.Held());
  for (int i = 1; i <= kCompanies; ++i) {
    session.market.collapsed[i] = shared.collapsed[i];
    session.market.bankrupt[i] = shared.bankrupt[i];
  }
  data::ReloadCallerHoldings(session);
}

void PlayVisit(Visit& visit, Baton& baton, int id) {
  pc::ScriptedClock clock;
  clock.SetDate(2026, 12, 22);
  clock.SetTime(12, 0, 0);
  StreamedDraws draws(visit.broker.drawSeed);
  pc::MachineSetup setup;
  setup.console = &visit.console;
  setup.clock = &clock;
  setup.random = &draws;
  setup.serviceIntervalUs = 0;
  setup.idleWaitMs = 0;
  setup.beforeFileWrite = [&visit](std::string_view name, int64_t, std::span<const uint8_t>) {
    if (IsCrowdFile(name)) visit.writes += 1;
  };
  baton.Start(id);
  try {
    pc::Machine machine(setup);
    door::Door door(machine);
    data::Session session(door);
    visit.session = &session;
    try {
      game::RunGame(session, {"/W", "1", NodeDirectory(id)});
    } catch (const pc::ProgramExit&) {
    }
  } catch (const std::exception& e) {
    visit.fault = visit.broker.name + ": " + e.what();
  }
  visit.session = nullptr;
  baton.Finish(id);
}

// The visits of `brokers` on their threads; `schedule` moves them, given the baton, the visits and
// a way to move one (false when it did not give the baton back in time, which ends the run).
template <class Schedule>
CrowdRun RunCrowd(const std::vector<Broker>& brokers,
                  std::vector<std::vector<std::vector<Answer>>> answers, bool replay,
                  Schedule schedule) {
  CrowdRun run;
  run.answers = std::move(answers);
  run.answers.resize(brokers.size());
  for (size_t id = 0; id < brokers.size(); ++id) {
    const std::string dir = NodeDirectory(static_cast<int>(id));
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/CHAIN.TXT", std::ios::binary) << WwivChainTxt(brokers[id].name, false);
  }
  Baton baton(brokers.size());
  std::vector<std::unique_ptr<Visit>> visits;
  for (size_t id = 0; id < brokers.size(); ++id) {
    visits.push_back(std::make_unique<Visit>(brokers[id], baton, static_cast<int>(id),
                                             &run.answers[id], replay));
  }
  std::vector<std::thread> threads;
  for (size_t id = 0; id < brokers.size(); ++id) {
    threads.emplace_back(PlayVisit, std::ref(*visits[id]), std::ref(baton), static_cast<int>(id));
  }
  auto move = [&](int id) {
    Visit& visit = *visits[static_cast<size_t>(id)];
    // A broker who has logged in waits for a key: in a replay he sees the files as they stand.
    if (replay && visit.session != nullptr && visit.session->currentRecord > 0) {
      SeeTheFiles(*visit.session);
    }
    const long before = visits[static_cast<size_t>(id)]->writes;
    if (!baton.Move(id)) {
      std::fprintf(stderr, "crowd: %s did not come back to a key in time\n",
                   brokers[static_cast<size_t>(id)].name.c_str());
      std::abort();  // its thread cannot be ended; the test cannot go on
    }
    const bool wrote = visits[static_cast<size_t>(id)]->writes != before;
    if (wrote && !replay) run.effectOrder.push_back(id);
    return wrote;
  };
  schedule(baton, move, run);
  for (std::thread& thread : threads) thread.join();
  for (const auto& visit : visits) {
    run.screens.push_back(visit->console.screen);
    for (const std::string& fault : visit->brain.faults) run.faults.push_back(fault);
    if (!visit->fault.empty()) run.faults.push_back(visit->fault);
  }
  run.files = ReadCrowdFiles();
  return run;
}

}  // namespace

CrowdRun RunInterleaved(const std::vector<Broker>& brokers, uint64_t scheduleSeed) {
  std::mt19937_64 pick(scheduleSeed);
  return RunCrowd(brokers, {}, false, [&](Baton& baton, auto& move, CrowdRun&) {
    const int count = static_cast<int>(brokers.size());
    while (true) {
      std::vector<int> live;
      for (int id = 0; id < count; ++id) {
        if (!baton.Finished(id)) live.push_back(id);
      }
      if (live.empty()) return;
      move(live[pick() % live.size()]);
    }
  });
}

CrowdRun RunOneAtATime(const std::vector<Broker>& brokers, const CrowdRun& interleaved) {
  CrowdRun run =
      RunCrowd(brokers, interleaved.answers, true, [&](Baton& baton, auto& move, CrowdRun& replay) {
        for (const int id : interleaved.effectOrder) {
          while (true) {
            if (baton.Finished(id)) {
              replay.faults.push_back(brokers[static_cast<size_t>(id)].name +
                                      ": the replay's visit ended before an effect of the run");
              break;
            }
            if (move(id)) break;
          }
          replay.effectOrder.push_back(id);
        }
        for (int id = 0; id < static_cast<int>(brokers.size()); ++id) {
          while (!baton.Finished(id)) {
            if (move(id)) {
              replay.faults.push_back(brokers[static_cast<size_t>(id)].name +
                                      ": the replay wrote the files after the run's last effect");
            }
          }
        }
      });
  return run;
}

namespace {

template <int N>
ShortString<N> Clean(const ShortString<N>& text) {
  ShortString<N> clean;
  clean.Assign(text.Text());
  return clean;
}

// Every record of `bytes` decoded, changed by `clean` and encoded again.
template <class Decode, class Encode, class Change>
void CleanRecords(std::string& bytes, size_t size, Decode decode, Encode encode, Change clean) {
  for (size_t at = 0; at + size <= bytes.size(); at += size) {
    auto* record = reinterpret_cast<uint8_t*>(bytes.data()) + at;
    auto value = decode(record);
    clean(value);
    std::fill(record, record + size, 0);
    encode(value, record);
  }
}

}  // namespace

FileSet WhatCounts(FileSet files) {
  CleanRecords(files[data::kPlayerFile], data::kPlayerRecordSize, data::DecodePlayerRecord,
               data::EncodePlayerRecord, [](data::PlayerRecord& r) {
                 r.name = Clean(r.name);
                 r.netWorth = Real48(0);
               });
  CleanRecords(files[data::kCompanyTableFile], data::kCompanyTableSize, data::DecodeCompanyTable,
               data::EncodeCompanyTable, [](data::CompanyTable& t) {
                 for (int i = 1; i <= kEntries; ++i) {
                   t.ownerName[i] = Clean(t.ownerName[i]);
                   t.runnerUpName[i] = Clean(t.runnerUpName[i]);
                 }
               });
  CleanRecords(files[data::kMessageFile], data::kMessageRecordSize, data::DecodeMessageRecord,
               data::EncodeMessageRecord, [](data::MessageRecord& m) {
                 m.addressee = Clean(m.addressee);
                 m.text = Clean(m.text);
               });
  return files;
}

FileSet ReadCrowdFiles() {
  FileSet files;
  for (const char* name : kCrowdFiles) {
    std::ifstream in(name, std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace testing_support
