// The four record codecs against byte images built by hand at the offsets of the file formats:
// every field decodes from its place, and encoding gives the image back byte for byte. Text fields
// are filled to their full length, so a field that spilled into its neighbour would show.

#include <gtest/gtest.h>

#include <string>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "tests/support/game/record_image.h"

namespace {

using testing_support::EntryOffset;
using testing_support::Filled;
using testing_support::Image;

std::vector<uint8_t> Encoded(size_t size, auto encode) {
  std::vector<uint8_t> bytes(size, 0xEE);
  encode(bytes.data());
  return bytes;
}

TEST(Records, GameConfigFieldByField) {
  Image image(data::kGameConfigSize);
  image.Text(0, 7, "Reserve");
  image.Text(8, 80, Filled("Board", 80));
  for (int i = 1; i <= kCompanies; ++i) {
    image.Text(EntryOffset(89, 43, i), 42, Filled("C" + std::to_string(i) + "-", 42));
    image.Int16(EntryOffset(820, 2, i), static_cast<int16_t>(i));
    image.Int16(EntryOffset(854, 2, i), static_cast<int16_t>(-i));
    image.Int16(EntryOffset(888, 2, i), static_cast<int16_t>(1000 * i));
    image.Number(EntryOffset(922, 6, i), Real48(1000000.0 * i + 0.5));
  }
  image.Byte(1024, 9);

  const data::GameConfig c = data::DecodeGameConfig(image.data());
  EXPECT_EQ(c.reservedText.Text(), "Reserve");
  EXPECT_EQ(c.bbsName.Text(), Filled("Board", 80));
  for (int i = 1; i <= kCompanies; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c.companyName[i].Text(), Filled("C" + std::to_string(i) + "-", 42));
    EXPECT_EQ(c.riseOdds[i], i);
    EXPECT_EQ(c.oddsRange[i], -i);
    EXPECT_EQ(c.maxStep[i], 1000 * i);
    EXPECT_EQ(c.holdingLimit[i], Real48(1000000.0 * i + 0.5));
  }
  EXPECT_EQ(c.maxRisksPerDay, 9);
  EXPECT_EQ(Encoded(data::kGameConfigSize, [&](uint8_t* b) { data::EncodeGameConfig(c, b); }),
            image.bytes);
}

TEST(Records, CompanyTableFieldByField) {
  Image image(data::kCompanyTableSize);
  for (int i = 1; i <= kEntries; ++i) {
    image.Number(EntryOffset(0, 6, i), Real48(60 + i + 0.25));
    image.Text(EntryOffset(120, 41, i), 40, Filled("Owner" + std::to_string(i), 40));
    image.Number(EntryOffset(940, 6, i), Real48(100 * i));
    image.Text(EntryOffset(1060, 41, i), 40, Filled("Runner" + std::to_string(i), 40));
    image.Number(EntryOffset(1880, 6, i), Real48(-i));
    image.Number(EntryOffset(2000, 6, i), Real48(7 * i));
  }

  const data::CompanyTable t = data::DecodeCompanyTable(image.data());
  for (int i = 1; i <= kEntries; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.price[i], Real48(60 + i + 0.25));
    EXPECT_EQ(t.ownerName[i].Text(), Filled("Owner" + std::to_string(i), 40));
    EXPECT_EQ(t.ownerShares[i], Real48(100 * i));
    EXPECT_EQ(t.runnerUpName[i].Text(), Filled("Runner" + std::to_string(i), 40));
    EXPECT_EQ(t.runnerUpShares[i], Real48(-i));
    EXPECT_EQ(t.sharesOutstanding[i], Real48(7 * i));
  }
  EXPECT_EQ(Encoded(data::kCompanyTableSize, [&](uint8_t* b) { data::EncodeCompanyTable(t, b); }),
            image.bytes);
}

TEST(Records, PlayerRecordFieldByField) {
  Image image(data::kPlayerRecordSize);
  image.Text(0, 40, Filled("Player", 40));
  image.Number(41, Real48(12345.75));
  for (int i = 1; i <= kEntries; ++i) image.Number(EntryOffset(47, 6, i), Real48(i * 11));
  image.Number(167, Real48(987654321.0));
  image.Number(173, Real48(333.5));
  image.Int16(179, -2);
  image.Byte(181, 31);
  image.Byte(182, 50);
  image.Byte(183, 7);
  image.Byte(184, 1);
  image.Byte(185, 1);

  const data::PlayerRecord r = data::DecodePlayerRecord(image.data());
  EXPECT_EQ(r.name.Text(), Filled("Player", 40));
  EXPECT_EQ(r.cash, Real48(12345.75));
  for (int i = 1; i <= kEntries; ++i) EXPECT_EQ(r.holdings[i], Real48(i * 11)) << i;
  EXPECT_EQ(r.netWorth, Real48(987654321.0));
  EXPECT_EQ(r.loanInstallment, Real48(333.5));
  EXPECT_EQ(r.installmentsLeft, -2);
  EXPECT_EQ(r.lastPlayedDay, 31);
  EXPECT_EQ(r.spareByte, 50);
  EXPECT_EQ(r.turnsLeft, 7);
  EXPECT_EQ(r.ansiColour, 1);
  EXPECT_EQ(r.lineFeeds, 1);
  EXPECT_EQ(Encoded(data::kPlayerRecordSize, [&](uint8_t* b) { data::EncodePlayerRecord(r, b); }),
            image.bytes);
}

TEST(Records, MessageRecordFieldByField) {
  Image image(data::kMessageRecordSize);
  image.Text(0, 40, Filled("To", 40));
  image.Text(41, 70, Filled("Text", 70));
  image.Byte(112, 29);

  const data::MessageRecord m = data::DecodeMessageRecord(image.data());
  EXPECT_EQ(m.addressee.Text(), Filled("To", 40));
  EXPECT_EQ(m.text.Text(), Filled("Text", 70));
  EXPECT_EQ(m.postedDay, 29);
  EXPECT_EQ(Encoded(data::kMessageRecordSize, [&](uint8_t* b) { data::EncodeMessageRecord(m, b); }),
            image.bytes);
}

// Bytes after a text's length are not significant, but a record buffer keeps them: a short text
// over old characters encodes them back unchanged.
TEST(Records, CharactersAfterTheLengthAreKept) {
  Image image(data::kMessageRecordSize);
  image.Text(0, 3, Filled("Bob", 40));
  image.Text(41, 0, Filled("old text", 70));
  const data::MessageRecord m = data::DecodeMessageRecord(image.data());
  EXPECT_EQ(m.addressee.Text(), "Bob");
  EXPECT_TRUE(m.text.Empty());
  EXPECT_EQ(Encoded(data::kMessageRecordSize, [&](uint8_t* b) { data::EncodeMessageRecord(m, b); }),
            image.bytes);
}

// A length byte of 255 (a damaged record) is cut to the field: the text never takes characters
// from the field after it.
TEST(Records, LengthBytePastItsFieldIsCutToTheField) {
  {
    Image image(data::kGameConfigSize, 'x');
    image.Text(0, 255, "Reserve");
    image.Text(8, 255, Filled("B", 80));
    for (int i = 1; i <= kCompanies; ++i) image.Text(EntryOffset(89, 43, i), 255, Filled("N", 42));
    const data::GameConfig c = data::DecodeGameConfig(image.data());
    EXPECT_EQ(c.reservedText.Text(), "Reserve");
    EXPECT_EQ(c.bbsName.Text(), Filled("B", 80));
    for (int i = 1; i <= kCompanies; ++i) EXPECT_EQ(c.companyName[i].Text(), Filled("N", 42));
  }
  {
    Image image(data::kCompanyTableSize, 'x');
    for (int i = 1; i <= kEntries; ++i) {
      image.Text(EntryOffset(120, 41, i), 255, Filled("O", 40));
      image.Text(EntryOffset(1060, 41, i), 255, Filled("R", 40));
    }
    const data::CompanyTable t = data::DecodeCompanyTable(image.data());
    for (int i = 1; i <= kEntries; ++i) {
      EXPECT_EQ(t.ownerName[i].Text(), Filled("O", 40));
      EXPECT_EQ(t.runnerUpName[i].Text(), Filled("R", 40));
    }
  }
  {
    Image image(data::kPlayerRecordSize, 'x');
    image.Text(0, 255, Filled("P", 40));
    EXPECT_EQ(data::DecodePlayerRecord(image.data()).name.Text(), Filled("P", 40));
  }
  {
    Image image(data::kMessageRecordSize, 'x');
    image.Text(0, 255, Filled("A", 40));
    image.Text(41, 255, Filled("T", 70));
    const data::MessageRecord m = data::DecodeMessageRecord(image.data());
    EXPECT_EQ(m.addressee.Text(), Filled("A", 40));
    EXPECT_EQ(m.text.Text(), Filled("T", 70));
  }
}

}  // namespace
