#include "tests/support/game/data_file_checks.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "real48/real48.h"

namespace testing_support {
namespace {

constexpr int kMaxRisks = 9;
constexpr int kLastDay = 31;

class Checker {
 public:
  explicit Checker(std::vector<std::string>& faults) : faults_(faults) {}

  void Fault(const std::string& where, const std::string& what) {
    faults_.push_back(where + ": " + what);
  }

  // The record decodes to what it holds: encoding the decoded record gives its bytes back, which
  // fails for a length byte past its field and for six bytes that are no Real48 the game writes.
  template <class Record>
  Record Decoded(const std::string& where, const uint8_t* bytes, size_t size,
                 Record (*decode)(const uint8_t*), void (*encode)(const Record&, uint8_t*)) {
    const Record record = decode(bytes);
    std::string again(size, '\0');
    encode(record, reinterpret_cast<uint8_t*>(again.data()));
    if (again.compare(0, size, reinterpret_cast<const char*>(bytes), size) != 0) {
      Fault(where, "does not decode cleanly (a length byte past its field, or a malformed number)");
    }
    return record;
  }

  void Finite(const std::string& where, Real48 value) {
    if (!std::isfinite(value.value())) Fault(where, "not a finite number");
  }
  void NotNegative(const std::string& where, Real48 value) {
    Finite(where, value);
    if (value < Real48(0)) Fault(where, "negative: " + std::to_string(value.value()));
  }
  void WholeNotNegative(const std::string& where, Real48 value) {
    NotNegative(where, value);
    if (Int(value) != value) Fault(where, "not whole: " + std::to_string(value.value()));
  }
  void Range(const std::string& where, int value, int low, int high) {
    if (value < low || value > high) Fault(where, std::to_string(value) + " out of range");
  }

 private:
  std::vector<std::string>& faults_;
};

std::string Entry(const std::string& field, int i) { return field + "[" + std::to_string(i) + "]"; }

void CheckConfig(Checker& c, const uint8_t* bytes) {
  const data::GameConfig config = c.Decoded("BULV.CFG", bytes, data::kGameConfigSize,
                                            &data::DecodeGameConfig, &data::EncodeGameConfig);
  for (int i = 1; i <= kCompanies; ++i) {
    c.NotNegative(Entry("BULV.CFG holdingLimit", i), config.holdingLimit[i]);
  }
  c.Range("BULV.CFG maxRisksPerDay", config.maxRisksPerDay, 0, kMaxRisks);
}

// Prices are whole after every settlement, and no checkpoint falls between a price's move and its
// settlement.
void CheckTable(Checker& c, const uint8_t* bytes) {
  const data::CompanyTable table = c.Decoded("BULV.CMP", bytes, data::kCompanyTableSize,
                                             &data::DecodeCompanyTable, &data::EncodeCompanyTable);
  for (int i = 1; i <= kEntries; ++i) {
    c.WholeNotNegative(Entry("BULV.CMP price", i), table.price[i]);
    c.Finite(Entry("BULV.CMP ownerShares", i), table.ownerShares[i]);
    c.Finite(Entry("BULV.CMP runnerUpShares", i), table.runnerUpShares[i]);
    c.Finite(Entry("BULV.CMP sharesOutstanding", i), table.sharesOutstanding[i]);
  }
}

void CheckPlayer(Checker& c, size_t k, const uint8_t* bytes) {
  const std::string at = "BULV.PLY record " + std::to_string(k);
  const data::PlayerRecord r = c.Decoded(at, bytes, data::kPlayerRecordSize,
                                         &data::DecodePlayerRecord, &data::EncodePlayerRecord);
  c.Finite(at + " cash", r.cash);
  for (int i = 1; i <= kEntries; ++i) c.NotNegative(at + Entry(" holdings", i), r.holdings[i]);
  c.Finite(at + " netWorth", r.netWorth);
  c.NotNegative(at + " loanInstallment", r.loanInstallment);
  c.Range(at + " installmentsLeft", r.installmentsLeft, 0, INT16_MAX);
  if (r.lastPlayedDay != data::kNeverPlayedDay) {
    c.Range(at + " lastPlayedDay", r.lastPlayedDay, 1, kLastDay);
  }
  c.Range(at + " ansiColour", r.ansiColour, 0, 1);
  c.Range(at + " lineFeeds", r.lineFeeds, 0, 1);
}

void CheckMessage(Checker& c, size_t k, const uint8_t* bytes) {
  const std::string at = "BULV.MSG record " + std::to_string(k);
  const data::MessageRecord m = c.Decoded(at, bytes, data::kMessageRecordSize,
                                          &data::DecodeMessageRecord, &data::EncodeMessageRecord);
  c.Range(at + " postedDay", m.postedDay, 1, kLastDay);
}

struct Layout {
  const char* name;
  size_t recordSize;
  bool single;  // exactly one record
  void (*check)(Checker&, size_t, const uint8_t*);
};
const Layout kLayouts[] = {
    {data::kGameConfigFile, data::kGameConfigSize, true,
     [](Checker& c, size_t, const uint8_t* r) { CheckConfig(c, r); }},
    {data::kCompanyTableFile, data::kCompanyTableSize, true,
     [](Checker& c, size_t, const uint8_t* r) { CheckTable(c, r); }},
    {data::kPlayerFile, data::kPlayerRecordSize, false, &CheckPlayer},
    {data::kMessageFile, data::kMessageRecordSize, false, &CheckMessage},
};

}  // namespace

FileSet ReadDataFiles() {
  FileSet files;
  for (const Layout& layout : kLayouts) {
    std::ifstream in(layout.name, std::ios::binary);
    files[layout.name] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

std::vector<std::string> CheckDataFile(const std::string& name, const std::string& bytes) {
  std::vector<std::string> faults;
  Checker c(faults);
  for (const Layout& layout : kLayouts) {
    if (name != layout.name) continue;
    const size_t records = bytes.size() / layout.recordSize;
    if (bytes.size() % layout.recordSize != 0 || records == 0 || (layout.single && records != 1)) {
      c.Fault(layout.name, std::to_string(bytes.size()) + " bytes: not whole records of " +
                               std::to_string(layout.recordSize));
      return faults;
    }
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t k = 0; k < records; ++k) layout.check(c, k, raw + k * layout.recordSize);
  }
  return faults;
}

std::vector<std::string> CheckDataFiles(const FileSet& files) {
  std::vector<std::string> faults;
  for (const Layout& layout : kLayouts) {
    const auto found = files.find(layout.name);
    const std::vector<std::string> more =
        CheckDataFile(layout.name, found == files.end() ? std::string() : found->second);
    faults.insert(faults.end(), more.begin(), more.end());
  }
  return faults;
}

Ledger LedgerOf(const FileSet& files) {
  Ledger ledger;
  const auto table = files.find(data::kCompanyTableFile);
  if (table != files.end() && table->second.size() == data::kCompanyTableSize) {
    const data::CompanyTable t =
        data::DecodeCompanyTable(reinterpret_cast<const uint8_t*>(table->second.data()));
    for (int i = 1; i <= kCompanies; ++i) {
      ledger.outstanding[static_cast<size_t>(i)] = t.sharesOutstanding[i].value();
    }
  }
  const auto players = files.find(data::kPlayerFile);
  if (players == files.end() || players->second.size() % data::kPlayerRecordSize != 0) {
    return ledger;
  }
  const auto* raw = reinterpret_cast<const uint8_t*>(players->second.data());
  for (size_t at = 0; at < players->second.size(); at += data::kPlayerRecordSize) {
    const data::PlayerRecord r = data::DecodePlayerRecord(raw + at);
    ledger.money += r.cash.value();
    for (int i = 1; i <= kCompanies; ++i) {
      ledger.held[static_cast<size_t>(i)] += r.holdings[i].value();
    }
  }
  return ledger;
}

std::string LedgerDifference(const Ledger& found, const Ledger& expected) {
  std::string text;
  auto note = [&text](const std::string& what, double is, double was) {
    if (is == was) return;
    text += (text.empty() ? "" : "; ") + what + " " + std::to_string(is) +
            " where whole changes leave " + std::to_string(was) + " (" + (is > was ? "+" : "") +
            std::to_string(is - was) + ")";
  };
  note("money", found.money, expected.money);
  for (size_t i = 1; i < found.outstanding.size(); ++i) {
    note("company " + std::to_string(i) + " shares outstanding", found.outstanding[i],
         expected.outstanding[i]);
    note("company " + std::to_string(i) + " shares held", found.held[i], expected.held[i]);
  }
  return text;
}

}  // namespace testing_support
