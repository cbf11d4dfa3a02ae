// The message file's two busy paths on files of 1 000, 10 000 and 100 000 records, measured inside
// this process on a local session whose screen is in memory, so that the figures are the file work
// itself: PostMessage (mode 1, a text not stored yet, so the duplicate test reads every record) and
// ShowMessages (every record read, the caller's items shown, the expired and delivered ones freed).
// Beside each, one plain read of the same file: open, read it whole into a new buffer, close.

#include "bench/file_bench.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "bench/fixtures.h"
#include "data/message_file.h"
#include "data/session.h"
#include "door/door.h"
#include "door/input.h"
#include "game/messages.h"
#include "pc/console.h"
#include "pc/machine.h"

namespace bench {
namespace {

constexpr int kReads = 21;
constexpr int kPosts = 15;
constexpr int kScreens = 9;
constexpr double kRatioTarget = 5.0;
constexpr int kLargeFile = 100000;
constexpr double kLargePostMs = 10.0;
constexpr double kLargeScreenMs = 50.0;

// The current directory for the life of the object.
class InDirectory {
 public:
  explicit InDirectory(const std::string& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~InDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};

double PlainReadMs(const std::string& path) {
  const auto start = Clock::now();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) throw BenchError("cannot open " + path);
  const size_t size = static_cast<size_t>(info.st_size);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, buffer.get() + done, size - done);
    if (n <= 0) throw BenchError("cannot read " + path);
    done += static_cast<size_t>(n);
  }
  close(fd);
  return MsSince(start);
}

// A local session on a screen in memory, in the directory that holds BULV.MSG.
struct LocalGame {
  explicit LocalGame(const ScratchDir& dir)
      : inside(dir.path()), machine(Setup()), door(machine), session(door) {
    door.caller.CallerName = kBenchCaller;
    door.AnsiEnabled = true;
  }
  pc::MachineSetup Setup() {
    pc::MachineSetup setup;
    setup.console = &console;
    return setup;
  }

  InDirectory inside;
  pc::MemoryConsole console;
  pc::Machine machine;
  door::Door door;
  data::Session session;
};

double ShowMessagesMs(const ScratchDir& dir, LocalGame& game, const std::string& fixture,
                      int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    dir.Write(data::kMessageFile, fixture);
    game.console.keys = {' '};  // the PRESS SPACE at the end of the screen
    game.console.screen.clear();
    door::RestartInactivityClock(game.door);
    const auto start = Clock::now();
    game::ShowMessages(game.session);
    ms.push_back(MsSince(start));
  }
  return Median(ms);
}

std::optional<double> Target(bool applies, double value) {
  return applies ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

std::vector<Figure> MessageFileFigures() {
  std::vector<Figure> figures;
  const int today = TodayOfMonth();
  for (const int records : {1000, 10000, kLargeFile}) {
    ScratchDir dir;
    const std::string busy = MessageFileBytes(records, today, kBusyDay);
    const std::string quiet = MessageFileBytes(records, today, MessageMix{});
    dir.Write(data::kMessageFile, busy);
    LocalGame game(dir);

    std::vector<double> readMs;
    for (int i = 0; i < kReads; ++i) readMs.push_back(PlainReadMs(dir.File(data::kMessageFile)));

    std::vector<double> postMs;
    {
      // Taken once, outside the measured posts, as a visit holds it around its work.
      const data::GameLock lock = data::WaitForGame(game.door);
      for (int i = 0; i < kPosts; ++i) {
        dir.Write(data::kMessageFile, busy);
        const std::string text = "A new message, number " + std::to_string(i);
        const auto start = Clock::now();
        data::PostMessage(game.door, "Player 5", text, data::kPostReuse, lock.Held());
        postMs.push_back(MsSince(start));
      }
    }
    const double quietMs = ShowMessagesMs(dir, game, quiet, kScreens);
    const double busyMs = ShowMessagesMs(dir, game, busy, kScreens);

    const std::string size = std::to_string(records) + " records";
    const double read = Median(readMs);
    const double post = Median(postMs);
    const bool large = records == kLargeFile;
    figures.push_back({"plain read of BULV.MSG, " + size, read, "ms", std::nullopt});
    figures.push_back({"PostMessage, " + size, post, "ms", Target(large, kLargePostMs)});
    figures.push_back({"  / plain read", post / read, "x", kRatioTarget});
    figures.push_back({"ShowMessages, nothing for the caller, " + size, quietMs, "ms",
                       Target(large, kLargeScreenMs)});
    figures.push_back({"  / plain read", quietMs / read, "x", kRatioTarget});
    figures.push_back({"ShowMessages, busy day (20 shown, 10 freed), " + size, busyMs, "ms",
                       Target(large, kLargeScreenMs)});
    figures.push_back({"  / plain read", busyMs / read, "x", kRatioTarget});
    if (large) {
      const std::string stress = MessageFileBytes(records, today, MessageMix{20, records / 100});
      const double stressMs = ShowMessagesMs(dir, game, stress, kScreens);
      figures.push_back(
          {"ShowMessages, 1 000 expired news freed, " + size, stressMs, "ms", kLargeScreenMs});
      figures.push_back({"  / plain read", stressMs / read, "x", std::nullopt});
    }
  }
  return figures;
}

}  // namespace bench
