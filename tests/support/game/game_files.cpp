#include "tests/support/game/game_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {
namespace {

constexpr int kFreshPrice = 75;
constexpr int kFreshShares = 100;
constexpr int kFreshSentinelCash = 8000000;
constexpr int kFreshRiskLimit = 3;
constexpr int kNewPlayerTurns = 10;
constexpr uint8_t kNewPlayerSpareByte = 50;

template <class Record>
std::vector<Record> Decoded(const std::string& name, int size, Record (*decode)(const uint8_t*)) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << name << " is missing";
    return {};
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty() || bytes.size() % static_cast<size_t>(size) != 0) {
    ADD_FAILURE() << name << " is torn: " << bytes.size() << " bytes, records of " << size;
  }
  std::vector<Record> records;
  for (size_t at = 0; at + static_cast<size_t>(size) <= bytes.size();
       at += static_cast<size_t>(size)) {
    records.push_back(decode(reinterpret_cast<const uint8_t*>(bytes.data()) + at));
  }
  return records;
}

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

}  // namespace

GameFiles GameFiles::Fresh() {
  GameFiles files;
  files.config.bbsName.Assign("Test Board");
  for (int i = 1; i <= kCompanies; ++i) {
    files.config.companyName[i].Assign("Company " + std::to_string(i));
    files.config.riseOdds[i] = 10;
    files.config.oddsRange[i] = 20;
    files.config.maxStep[i] = 5;
    files.config.holdingLimit[i] = Real48(0);
  }
  files.config.maxRisksPerDay = kFreshRiskLimit;

  data::PlayerRecord sentinel;
  sentinel.name.Assign(data::kSentinelName);
  for (int i = 1; i <= kCompanies; ++i) {
    files.table.price[i] = Real48(kFreshPrice);
    files.table.ownerName[i].Assign(data::kSentinelName);
    files.table.ownerShares[i] = Real48(kFreshShares);
    files.table.runnerUpName[i].Assign(data::kSentinelName);
    files.table.runnerUpShares[i] = Real48(kFreshShares);
    files.table.sharesOutstanding[i] = Real48(kFreshShares);
    sentinel.holdings[i] = Real48(kFreshShares);
  }
  files.table.price[kCertificates] = Real48(1000);
  files.table.price[kBonds] = Real48(5000);
  files.table.price[kGold] = Real48(10000);

  sentinel.cash = Real48(kFreshSentinelCash);
  sentinel.netWorth = data::NetWorthAt(sentinel.cash, sentinel.holdings, files.table.price);
  sentinel.lastPlayedDay = data::kNeverPlayedDay;
  sentinel.lineFeeds = 1;
  files.players.push_back(sentinel);

  data::MessageRecord welcome;
  welcome.addressee.Assign(data::kNewsAddressee);
  welcome.text.Assign(data::kWelcomeText);
  welcome.postedDay = 1;
  files.messages.push_back(welcome);
  return files;
}

data::PlayerRecord GameFiles::NewPlayer(std::string_view name, Real48 cash) {
  data::PlayerRecord r;
  r.name.Assign(name);
  r.cash = cash;
  r.netWorth = cash;
  r.lastPlayedDay = data::kNeverPlayedDay;
  r.spareByte = kNewPlayerSpareByte;
  r.turnsLeft = kNewPlayerTurns;
  return r;
}

void GameFiles::Write() const {
  WriteBytes(data::kGameConfigFile, FileOf(std::vector<data::GameConfig>{config},
                                           data::kGameConfigSize, &data::EncodeGameConfig));
  WriteBytes(data::kCompanyTableFile, FileOf(std::vector<data::CompanyTable>{table},
                                             data::kCompanyTableSize, &data::EncodeCompanyTable));
  WriteBytes(data::kPlayerFile,
             FileOf(players, data::kPlayerRecordSize, &data::EncodePlayerRecord));
  WriteBytes(data::kMessageFile,
             FileOf(messages, data::kMessageRecordSize, &data::EncodeMessageRecord));
}

GameFiles GameFiles::Read() {
  GameFiles files;
  const auto configs =
      Decoded(data::kGameConfigFile, data::kGameConfigSize, &data::DecodeGameConfig);
  if (!configs.empty()) files.config = configs[0];
  const auto tables =
      Decoded(data::kCompanyTableFile, data::kCompanyTableSize, &data::DecodeCompanyTable);
  if (!tables.empty()) files.table = tables[0];
  files.players = Decoded(data::kPlayerFile, data::kPlayerRecordSize, &data::DecodePlayerRecord);
  files.messages =
      Decoded(data::kMessageFile, data::kMessageRecordSize, &data::DecodeMessageRecord);
  return files;
}

std::vector<std::string> DataFileBytes(const ScratchDirectory& dir) {
  std::vector<std::string> bytes;
  for (const char* name : kDataFiles) bytes.push_back(dir.ReadFile(name));
  return bytes;
}

data::MessageRecord Message(std::string_view addressee, std::string_view text, int day) {
  data::MessageRecord m;
  m.addressee.Assign(addressee);
  m.text.Assign(text);
  m.postedDay = static_cast<uint8_t>(day);
  return m;
}

std::vector<data::MessageRecord> MessagesWith(std::string_view addressee) {
  std::vector<data::MessageRecord> found;
  for (const data::MessageRecord& m : GameFiles::Read().messages) {
    if (m.addressee.Equals(addressee)) found.push_back(m);
  }
  return found;
}

}  // namespace testing_support
