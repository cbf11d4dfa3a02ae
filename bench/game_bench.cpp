// The real game program as a caller plays it: build/bulv started as a WWIV door in a rerolled game
// with a full player file, either remote (COM1 is a pty whose master the benchmark holds) or local
// (standard input and output on a pty, the sysop's terminal).

#include "bench/game_bench.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "bench/door_bench.h"
#include "bench/fixtures.h"

namespace bench {
namespace {

constexpr int kTimeoutMs = 20000;
constexpr int kVisitMessages = 1000;
constexpr auto kIdleWindow = std::chrono::seconds(10);
constexpr int kIdleWindows = 3;
// A door waiting for a key has nothing to do: no wake-up at all between keys but for its limits
// (the inactivity warning comes after 90 s), so next to nothing of a core.
constexpr double kIdlePercent = 0.002;
constexpr int kBoardSessions = 3;
constexpr int kWarmUpViews = 2;  // the first views of a session run slower: caches are cold
constexpr int kBoardViews = 9;   // counted, in each session
// What a native door spends on the same bytes is near 0.1 ms: the board, its colours and its
// prompts within twice that, 40 ns a byte.
constexpr double kBoardCpuMs = 0.2;
constexpr double kBoardCpuNsPerByte = 40.0;
constexpr int kVisits = 5;
constexpr int kTurns = 10;
constexpr int kScreenRuns = 3;
constexpr int kLargeMessageFile = 100000;
constexpr double kLargeScreenMs = 50.0;
// Figures without a target of their own: what a caller would notice, and a tenth of it for the CPU.
constexpr double kStartUpMs = 50.0;
constexpr double kStartUpCpuMs = 10.0;
constexpr double kRankingsMs = 50.0;
constexpr double kRankingsCpuMs = 10.0;
constexpr double kVisitMs = 500.0;
constexpr double kVisitCpuMs = 50.0;
constexpr double kQuickExitMs = 150.0;  // the BBS's menu back at once after a visit
const std::string kFrame(80, '*');

class BulvRun {
 public:
  enum class Side { kRemote, kLocal };

  BulvRun(const BenchGame& game, Side side) : started_(Clock::now()) {
    ChildSetup setup;
    setup.argv = {BinaryPath("bulv"), "/W", "1"};
    setup.directory = game.dir().path();
    setup.env = {"LC_ALL=C", "TERM=vt100"};
    errors_ = open(game.dir().File("bulv.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    setup.stderrFd = errors_;
    if (side == Side::kRemote) {
      setup.env.push_back("BULV_COM1=" + pty.slavePath());
    } else {
      slave_ = pty.OpenSlave();
      setup.stdinFd = slave_;
      setup.stdoutFd = slave_;
      setup.controllingTerminal = true;
    }
    child_.emplace(setup);
  }
  ~BulvRun() {
    child_.reset();
    if (slave_ >= 0) close(slave_);
    if (errors_ >= 0) close(errors_);
  }

  Child& child() { return *child_; }
  Clock::time_point started() const { return started_; }
  std::string Expect(std::string_view text) { return pty.Expect(text, kTimeoutMs, "bulv"); }
  void Type(std::string_view keys) { pty.Write(keys); }

  // Up to the end of the command prompt: its turns part and its arrow, in another colour.
  std::string ExpectPrompt() {
    std::string shown = Expect("Turns Remain] ");
    return shown + Expect("--==> ");
  }
  // Past the credits and the messages screen, to the first command prompt.
  void ToPrompt() {
    Expect("PRESS SPACE");
    Type(" ");
    Expect("PRESS SPACE");
    Type(" ");
    ExpectPrompt();
  }
  // The yes/no question `question`, answered with `answer`.
  void Answer(std::string_view question, std::string_view answer) {
    Expect(question);
    Expect("[Y/N] <==--");
    Type(answer);
  }

  PtyPair pty;

 private:
  Clock::time_point started_;
  int slave_ = -1;
  int errors_ = -1;
  std::optional<Child> child_;
};

double Percent(double cpuSeconds, double wallSeconds) { return 100.0 * cpuSeconds / wallSeconds; }

}  // namespace

std::vector<Figure> IdleFigures(const std::string& self) {
  BenchGame remoteGame(kVisitMessages, /*remoteCaller=*/true);
  BenchGame localGame(kVisitMessages, /*remoteCaller=*/false);
  BulvRun remote(remoteGame, BulvRun::Side::kRemote);
  remote.ToPrompt();
  BulvRun local(localGame, BulvRun::Side::kLocal);
  local.ToPrompt();
  TestDoor door(self);

  struct Sample {
    pid_t pid;
    std::vector<double> percent;
  };
  std::vector<Sample> samples = {
      {remote.child().pid(), {}}, {local.child().pid(), {}}, {door.pid(), {}}};
  for (int window = 0; window < kIdleWindows; ++window) {
    remote.pty.Drain();
    local.pty.Drain();
    door.pty.Drain();
    std::vector<double> before;
    for (const Sample& s : samples) before.push_back(ProcessCpuSeconds(s.pid));
    const auto start = Clock::now();
    std::this_thread::sleep_for(kIdleWindow);
    const double wall = MsSince(start) / 1000.0;
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i].percent.push_back(Percent(ProcessCpuSeconds(samples[i].pid) - before[i], wall));
    }
  }
  if (!door.Leave()) throw BenchError("the test door did not return to the BBS cleanly");
  return {
      {"bulv remote on a pty, at the command prompt", Median(samples[0].percent), "%",
       kIdlePercent},
      {"bulv local on the console, at the command prompt", Median(samples[1].percent), "%",
       kIdlePercent},
      {"door kit test door waiting in GetKey", Median(samples[2].percent), "%", kIdlePercent},
  };
}

std::vector<Figure> BoardFigures() {
  BenchGame game(kVisitMessages, /*remoteCaller=*/true);
  std::vector<double> seenCpuMs;  // V typed to the prompt after the board
  std::vector<double> cpuMs;      // ? typed to the prompt after the board
  std::vector<double> wallMs;
  std::optional<double> firstViewCpuMs;
  size_t bytes = 0;
  size_t seenBytes = 0;
  // Several sessions: the machine's virtual CPUs are not all equally busy, and a program keeps
  // to the one it started on.
  for (int session = 0; session < kBoardSessions; ++session) {
    game.Restore();
    BulvRun run(game, BulvRun::Side::kRemote);
    run.ToPrompt();
    const pid_t pid = run.child().pid();
    for (int view = 0; view < kWarmUpViews + kBoardViews; ++view) {
      const double cpuAtV = AsleepCpuSeconds(pid);
      run.Type("v");
      std::string shown = run.Expect("Full List ] ");
      shown += run.Expect("--==> ");
      const double cpuAtQuestion = AsleepCpuSeconds(pid);
      const auto start = Clock::now();
      run.Type("?");
      const std::string board = run.ExpectPrompt();
      const double wall = MsSince(start);
      const double cpuAtPrompt = AsleepCpuSeconds(pid);
      const size_t lastFrame = board.rfind(kFrame);
      if (lastFrame == std::string::npos) throw BenchError("the board never came");
      bytes = lastFrame + kFrame.size();
      seenBytes = shown.size() + board.size();
      const double cpu = (cpuAtPrompt - cpuAtQuestion) * 1000.0;
      if (!firstViewCpuMs) firstViewCpuMs = cpu;
      if (view < kWarmUpViews) continue;
      cpuMs.push_back(cpu);
      seenCpuMs.push_back((cpuAtPrompt - cpuAtV) * 1000.0);
      wallMs.push_back(wall);
    }
    run.Type("q");
    run.Answer("[ Exit Bullvane ] ", "y");
  }
  const double seenMs = Median(seenCpuMs);
  return {
      {"CPU, V and ? as a caller types them, to the prompt drawn", seenMs, "ms", kBoardCpuMs},
      {"  bytes the caller is sent for it", static_cast<double>(seenBytes), "bytes", std::nullopt},
      {"  CPU per byte sent", seenMs * 1e6 / static_cast<double>(seenBytes), "ns",
       kBoardCpuNsPerByte},
      {"CPU, ? typed to the prompt after the board", Median(cpuMs), "ms", kBoardCpuMs},
      {"CPU, the same, the least disturbed view", Percentile(cpuMs, 0), "ms", std::nullopt},
      {"CPU, the first view of a session (caches cold)", *firstViewCpuMs, "ms", std::nullopt},
      {"bytes of the whole board, colours included", static_cast<double>(bytes), "bytes",
       std::nullopt},
      {"time, ? typed to the prompt after the board", Median(wallMs), "ms", std::nullopt},
  };
}

namespace {

// Visits that quit at once and decline the board and the rankings: from the last key (N to the
// rankings) to the door's exit, the closing screen and the wait for a relay included.
std::vector<double> ExitsAfterTheLastKey(BenchGame& game) {
  std::vector<double> ms;
  for (int visit = 0; visit < kVisits; ++visit) {
    game.Restore();
    BulvRun run(game, BulvRun::Side::kRemote);
    run.Expect("PRESS SPACE");
    run.Type(" ");
    run.Expect("PRESS SPACE");
    run.Type(" ");
    run.ExpectPrompt();
    run.Type("Q");
    run.Answer("[ Exit Bullvane ] ", "Y");
    run.Answer("[ Send Message ] ", "N");
    run.Answer("[ View Company Board ] ", "N");
    run.Answer("[ View Player Rankings ] ", "");
    const auto lastKey = Clock::now();
    run.Type("N");
    run.Expect("Now returning you to");
    if (run.child().Wait(kTimeoutMs) != 0) throw BenchError("bulv did not end the visit cleanly");
    ms.push_back(MsSince(lastKey));
  }
  return ms;
}

}  // namespace

std::vector<Figure> VisitFigures() {
  BenchGame game(kVisitMessages, /*remoteCaller=*/true);
  std::vector<double> startMs;
  std::vector<double> startCpuMs;
  std::vector<double> rankingsMs;
  std::vector<double> rankingsCpuMs;
  std::vector<double> visitMs;
  std::vector<double> exitMs;
  std::vector<double> visitCpuMs;
  for (int visit = 0; visit < kVisits; ++visit) {
    game.Restore();
    BulvRun run(game, BulvRun::Side::kRemote);
    run.Expect("PRESS SPACE");  // the credits: the first screen, waiting for the caller
    startMs.push_back(MsSince(run.started()));
    startCpuMs.push_back(run.child().CpuSeconds() * 1000.0);
    run.Type(" ");
    run.Expect("PRESS SPACE");
    run.Type(" ");
    for (int turn = 0; turn < kTurns; ++turn) {
      run.ExpectPrompt();
      run.Type("W");
      run.Expect("You Now Have $");
    }
    run.Expect("Game Over");
    run.Answer("[ Send Message ] ", "N");
    run.Answer("[ View Company Board ] ", "N");
    run.Answer("[ View Player Rankings ] ", "");
    const double cpuBefore = run.child().CpuSeconds();
    const auto start = Clock::now();
    run.Type("Y");
    run.Expect("Stock Master is");
    rankingsMs.push_back(MsSince(start));
    rankingsCpuMs.push_back((run.child().CpuSeconds() - cpuBefore) * 1000.0);
    run.Expect("Now returning you to");
    visitMs.push_back(MsSince(run.started()));
    const auto closed = Clock::now();
    if (run.child().Wait(kTimeoutMs) != 0) throw BenchError("bulv did not end the visit cleanly");
    exitMs.push_back(MsSince(closed));
    visitCpuMs.push_back(run.child().cpuSeconds() * 1000.0);
  }
  const std::vector<double> quickExitMs = ExitsAfterTheLastKey(game);
  return {
      {"start-up to the first screen, time", Median(startMs), "ms", kStartUpMs},
      {"start-up to the first screen, CPU", Median(startCpuMs), "ms", kStartUpCpuMs},
      {"revaluation and rankings, Y to the Stock Master line", Median(rankingsMs), "ms",
       kRankingsMs},
      {"revaluation and rankings, CPU", Median(rankingsCpuMs), "ms", kRankingsCpuMs},
      {"ten-turn visit, start to the closing screen, time", Median(visitMs), "ms", kVisitMs},
      // On a pseudo-terminal the door stays after its last byte, so that a BBS relay that stops at
      // its exit has copied it all (pc/delivery.h): 50 ms, or what was written since the caller's
      // last key (here the rankings) at the pace of a relay copying a byte per loop. Waiting, not
      // work.
      {"exit after the closing screen (the linger for a relay)", Median(exitMs), "ms",
       std::nullopt},
      {"exit after the last key, a short closing screen", Median(quickExitMs), "ms", kQuickExitMs},
      {"ten-turn visit end to end, CPU", Median(visitCpuMs), "ms", kVisitCpuMs},
  };
}

std::vector<Figure> MessagesScreenFigures() {
  std::vector<Figure> figures;
  for (const int records : {1000, 10000, kLargeMessageFile}) {
    BenchGame game(records, /*remoteCaller=*/true);
    std::vector<double> ms;
    for (int run = 0; run < kScreenRuns; ++run) {
      game.Restore();
      BulvRun bulv(game, BulvRun::Side::kRemote);
      bulv.Expect("PRESS SPACE");
      const auto start = Clock::now();
      bulv.Type(" ");
      bulv.Expect("Messages and News");
      bulv.Expect("PRESS SPACE");
      ms.push_back(MsSince(start));
    }
    const std::optional<double> target =
        records == kLargeMessageFile ? std::optional<double>(kLargeScreenMs) : std::nullopt;
    figures.push_back({"space to PRESS SPACE, " + std::to_string(records) + " records", Median(ms),
                       "ms", target});
  }
  return figures;
}

}  // namespace bench
