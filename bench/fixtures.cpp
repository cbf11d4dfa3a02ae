/*
 * Builds the files a benchmark game is played on. BenchGame lets the reroll program make a board
 * in a scratch directory, writes a full player file and message file over it, and keeps the
 * finished bytes in memory for Restore. The two byte builders derive each record from its number
 * and pass it through the record encoders, so the same arguments give the same bytes. The reroll
 * must have ended before its files are read and replaced.
 */
#include "bench/fixtures.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"

namespace bench {
namespace {

constexpr int kRerollTimeoutMs = 15000;
constexpr int kFreeEvery = 20;

data::MessageRecord Message(std::string_view addressee, std::string_view text, int day) {
  data::MessageRecord record;
  record.addressee.Assign(addressee);
  record.text.Assign(text);
  record.postedDay = static_cast<uint8_t>(day);
  return record;
}

// The kind of item `shown` (0..kShownItems-1) of the caller's messages screen.
data::MessageRecord ShownItem(int shown, int record, int today) {
  const std::string number = std::to_string(record);
  if (shown % 4 == 0) return Message(kBenchCaller, "A word for you, number " + number, today);
  if (shown % 4 == 1) return Message(data::kAllAddressee, "To everybody, number " + number, today);
  return Message(data::kNewsAddressee, "Company news number " + number, today);
}

}  // namespace

std::string WwivDropFile(std::string_view caller, bool remote) {
  std::string text = "1\r\n" + std::string(caller) + "\r\nReal Name\r\nALIAS\r\n30\r\nM\r\n";
  text += "    0.00\r\n01/01/90\r\n80\r\n24\r\n255\r\n0\r\n0\r\n0\r\n";
  text += remote ? "1\r\n" : "0\r\n";  // line 15: a remote caller
  text += "    3540.00\r\nC:\\BBS\\\r\nC:\\BBS\\DATA\\\r\nNODE1.LOG\r\n";
  return text;
}

int TodayOfMonth() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_mday;
}

std::string MessageFileBytes(int records, int today, MessageMix mix) {
  // A news item posted two days ago has expired; on days 1 and 2, one from late last month has.
  const int expiredDay = today >= 3 ? today - 2 : 28;
  // The distance between two items: 1000 records and 20 items give a step of 50. A step of 0
  // switches the kind off before any modulo by it, and the lower bound of 1 covers a file with
  // fewer records than items.
  const int shownEvery = mix.shown > 0 ? std::max(1, records / mix.shown) : 0;
  const int expiredEvery = mix.expired > 0 ? std::max(1, records / mix.expired) : 0;
  std::string bytes(static_cast<size_t>(records) * data::kMessageRecordSize, '\0');
  int shown = 0;
  int expired = 0;
  for (int k = 0; k < records; ++k) {
    const std::string number = std::to_string(k);
    data::MessageRecord record;
    if (k == 0) {
      record = Message(data::kNewsAddressee, data::kWelcomeText, 1);
      data::FreeMessage(record);
    } else if (shownEvery > 0 && k % shownEvery == 0 && shown < mix.shown) {
      record = ShownItem(shown++, k, today);
    } else if (expiredEvery > 0 && k % expiredEvery == expiredEvery / 2 + 1 &&
               expired < mix.expired) {
      // With 1000 records and 10 items the step is 100, so records 51, 151 and so on come here.
      // Record 51 also meets the test for a free record below, since 51 % 20 is 11; being tested
      // first, the expired item wins.
      ++expired;
      record = Message(data::kNewsAddressee, "Old news number " + number, expiredDay);
    } else if (k % kFreeEvery == kFreeEvery / 2 + 1) {
      record = Message("Player 7", "Long since read, number " + number, expiredDay);
      data::FreeMessage(record);
    } else {
      // The remainder by 98 gives Player 3 to Player 100, the same names PlayerFileBytes writes
      // into records 2 to 99.
      record = Message("Player " + std::to_string(3 + k % (kPlayerRecords - 2)),
                       "Are you still there? Message number " + number, today);
    }
    data::EncodeMessageRecord(record, reinterpret_cast<uint8_t*>(bytes.data()) +
                                          static_cast<size_t>(k) * data::kMessageRecordSize);
  }
  return bytes;
}

std::string PlayerFileBytes(std::string_view sentinel) {
  // BenchGame passes the whole rerolled file; only its first record is kept.
  std::string bytes(sentinel.substr(0, data::kPlayerRecordSize));
  for (int k = 1; k < kPlayerRecords; ++k) {
    data::PlayerRecord record;
    if (k == 1) {
      record.name.Assign(kBenchCaller);
      record.cash = Real48(25000);
      record.lastPlayedDay = data::kNeverPlayedDay;
      record.spareByte = data::kNeverPlayedDay;
    } else {
      record.name.Assign("Player " + std::to_string(k + 1));
      // Varied but repeatable: cash lies between 1000 and 90999, and record 2 gets 15838 + 1000 =
      // 16838.
      record.cash = Real48((k * 7919) % 90000 + 1000);
      // Every fifth company, from a starting point that depends on the record: record 2 holds 6 of
      // company 3, 16 of company 8 and so on.
      for (int i = 1 + k % 5; i <= kCompanies; i += 5) record.holdings[i] = Real48((k * i) % 400);
      record.holdings[kCertificates] = Real48(k % 7);
      record.lastPlayedDay = static_cast<uint8_t>(1 + k % 28);
      record.turnsLeft = static_cast<uint8_t>(k % 11);
    }
    record.netWorth = record.cash;
    record.ansiColour = 1;
    std::array<uint8_t, data::kPlayerRecordSize> encoded{};
    data::EncodePlayerRecord(record, encoded.data());
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  return bytes;
}

BenchGame::BenchGame(int messages, bool remoteCaller) {
  for (const char* name : {"BULVTXT.CFG", "BULV.DOC", "BULVCOMP.HST"}) {
    ScratchDir::Copy(SourcePath(std::string("samples/") + name), dir_.File(name));
  }
  // The reroll's two questions, answered on its keyboard: yes, and a risk limit of 3.
  dir_.Write("CHAIN.TXT", WwivDropFile("Sysop", /*remote=*/false));
  dir_.Write("reroll.keys", "Y3");
  const int keys = open(dir_.File("reroll.keys").c_str(), O_RDONLY);
  ChildSetup setup;
  setup.argv = {BinaryPath("bulvrr"), "/W", "1"};
  setup.directory = dir_.path();
  setup.stdinFd = keys;
  std::optional<int> code;
  {
    Child reroll(setup);
    close(keys);
    code = reroll.Wait(kRerollTimeoutMs);
  }
  // An empty code differs from 0 too, so a reroll that gave no exit code is refused like one that
  // failed.
  if (code != 0) throw BenchError("bulvrr did not make a game in " + dir_.path());

  dir_.Write(data::kPlayerFile, PlayerFileBytes(dir_.Read(data::kPlayerFile)));
  dir_.Write(data::kMessageFile, MessageFileBytes(messages, TodayOfMonth(), kBusyDay));
  dir_.Write("CHAIN.TXT", WwivDropFile(kBenchCaller, remoteCaller));
  for (const char* name :
       {data::kPlayerFile, data::kMessageFile, data::kCompanyTableFile, data::kGameConfigFile}) {
    files_.emplace_back(name, dir_.Read(name));
  }
}

// Puts back only the four files kept in files_; CHAIN.TXT is not among them.
void BenchGame::Restore() const {
  for (const auto& [name, bytes] : files_) dir_.Write(name, bytes);
}

}  // namespace bench
