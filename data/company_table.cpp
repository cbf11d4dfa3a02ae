#include "data/company_table.h"

#include <array>

#include "data/game_config.h"
#include "data/record_codec.h"
#include "data/record_file.h"
#include "data/session.h"

namespace data {

namespace {

using codec::kSizeOf;

// The record of BULV.CMP, column by column, entries 1..20 in each.
constexpr int kPriceAt = 0;
constexpr int kOwnerNameAt = kPriceAt + kSizeOf<Entries<Real48>>;
constexpr int kOwnerSharesAt = kOwnerNameAt + kSizeOf<Entries<ShortString<40>>>;
constexpr int kRunnerUpNameAt = kOwnerSharesAt + kSizeOf<Entries<Real48>>;
constexpr int kRunnerUpSharesAt = kRunnerUpNameAt + kSizeOf<Entries<ShortString<40>>>;
constexpr int kSharesOutstandingAt = kRunnerUpSharesAt + kSizeOf<Entries<Real48>>;
static_assert(kOwnerNameAt == 120 && kOwnerSharesAt == 940 && kRunnerUpNameAt == 1060 &&
              kRunnerUpSharesAt == 1880 && kSharesOutstandingAt == 2000);
static_assert(kSharesOutstandingAt + kSizeOf<Entries<Real48>> == kCompanyTableSize);

template <class Table, class Visitor>
void Layout(Table& t, const Visitor& field) {
  field(kPriceAt, t.price);
  field(kOwnerNameAt, t.ownerName);
  field(kOwnerSharesAt, t.ownerShares);
  field(kRunnerUpNameAt, t.runnerUpName);
  field(kRunnerUpSharesAt, t.runnerUpShares);
  field(kSharesOutstandingAt, t.sharesOutstanding);
}

// The board's name as the "returning you to" lines show it.
constexpr size_t kBoardNameChars = 50;

}  // namespace

CompanyTable DecodeCompanyTable(const uint8_t* bytes) {
  CompanyTable table;
  Layout(table, codec::Decoder(bytes));
  return table;
}

void EncodeCompanyTable(const CompanyTable& table, uint8_t* bytes) {
  Layout(table, codec::Encoder(bytes));
}

void CreateCompanyTableFile(door::Door& door, const CompanyTable& table) {
  std::array<uint8_t, kCompanyTableSize> bytes{};
  EncodeCompanyTable(table, bytes.data());
  ReplaceRecordFile(door, kCompanyTableFile, kCompanyTableSize, bytes);
}

CompanyTable ReadCompanyTable(door::Door& door) {
  RecordFile file(door, kCompanyTableFile, kCompanyTableSize, kOneRecord, pc::FileMode::kRead);
  std::array<uint8_t, kCompanyTableSize> bytes{};
  file.Read(0, bytes);
  return DecodeCompanyTable(bytes.data());
}

void WriteCompanyTable(door::Door& door, const CompanyTable& table) {
  RecordFile file(door, kCompanyTableFile, kCompanyTableSize, kOneRecord, pc::FileMode::kReadWrite);
  file.Count();  // a damaged table stops the write before anything is written
  std::array<uint8_t, kCompanyTableSize> bytes{};
  EncodeCompanyTable(table, bytes.data());
  file.Write(0, bytes);
}

CompanyTable StoredColumns(const Market& market) {
  CompanyTable table;
  for (int i = 1; i <= kEntries; ++i) {
    table.price[i] = market.price[i];
    table.ownerName[i].Assign(market.ownerName[i]);
    table.ownerShares[i] = market.ownerShares[i];
    table.runnerUpName[i].Assign(market.runnerUpName[i]);
    table.runnerUpShares[i] = market.runnerUpShares[i];
    table.sharesOutstanding[i] = market.sharesOutstanding[i];
  }
  return table;
}

namespace {

// The configuration's per-company values and the table's six columns into `market`; its names of
// the instruments and its session flags stay.
void ReadMarketFiles(Session& session, Market& market) {
  RecordFile configFile(session.door, kGameConfigFile, kGameConfigSize, kOneRecord,
                        pc::FileMode::kRead);
  RecordFile tableFile(session.door, kCompanyTableFile, kCompanyTableSize, kOneRecord,
                       pc::FileMode::kRead);

  std::array<uint8_t, kGameConfigSize> configBytes{};
  configFile.Read(0, configBytes);
  const GameConfig config = DecodeGameConfig(configBytes.data());
  session.bbsName = config.bbsName.Text().substr(0, kBoardNameChars);
  session.maxRisksPerDay = config.maxRisksPerDay;
  for (int i = 1; i <= kCompanies; ++i) {
    market.companyName[i] = config.companyName[i].Text();
    market.riseOdds[i] = config.riseOdds[i];
    market.oddsRange[i] = config.oddsRange[i];
    market.maxStep[i] = config.maxStep[i];
    market.holdingLimit[i] = config.holdingLimit[i];
  }

  std::array<uint8_t, kCompanyTableSize> tableBytes{};
  tableFile.Read(0, tableBytes);
  const CompanyTable table = DecodeCompanyTable(tableBytes.data());
  for (int i = 1; i <= kEntries; ++i) {
    market.price[i] = table.price[i];
    market.ownerName[i] = table.ownerName[i].Text();
    market.ownerShares[i] = table.ownerShares[i];
    market.sharesOutstanding[i] = table.sharesOutstanding[i];
    market.runnerUpName[i] = table.runnerUpName[i].Text();
    market.runnerUpShares[i] = table.runnerUpShares[i];
  }
  // The files close in the order BULV.CMP, BULV.CFG, as the objects go.
}

}  // namespace

void LoadMarket(Session& session) {
  Market& market = session.market;
  market = Market{};
  market.companyName[kCertificates] = kCertificatesName;
  market.companyName[kBonds] = kBondsName;
  market.companyName[kGold] = kGoldName;
  ReadMarketFiles(session, market);
}

void ReloadMarket(Session& session) { ReadMarketFiles(session, session.market); }

}  // namespace data
