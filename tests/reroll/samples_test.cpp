// The sample board's files as the programs read them: the instructions survive the viewer, which
// drops the first character of every line, and the histories hold one section per company of the
// sample configuration, in order.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/market_entries.h"

namespace {

std::vector<std::string> SampleLines(const std::string& name) {
  std::ifstream in(std::string(BULV_SOURCE_DIR) + "/samples/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name << " is missing";
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SampleBoard, EveryFileIsPlainTextWithLinuxLineEnds) {
  for (const char* name :
       {"BULVTXT.CFG", "BULV.DOC", "BULVCOMP.HST", "SWITCH.DOC", "BULVCFG.DOC"}) {
    const std::vector<std::string> lines = SampleLines(name);
    EXPECT_FALSE(lines.empty()) << name;
    for (size_t n = 0; n < lines.size(); ++n) {
      for (char ch : lines[n]) {
        EXPECT_TRUE(ch >= ' ' && ch <= '~') << name << " line " << n + 1 << " has byte "
                                            << static_cast<int>(static_cast<unsigned char>(ch));
      }
    }
  }
}

TEST(SampleBoard, InstructionsSurviveTheViewer) {
  const std::vector<std::string> lines = SampleLines("BULV.DOC");
  for (size_t n = 0; n < lines.size(); ++n) {
    SCOPED_TRACE("BULV.DOC line " + std::to_string(n + 1));
    // The viewer drops the first character and puts four spaces in front of the rest.
    ASSERT_FALSE(lines[n].empty());
    EXPECT_EQ(lines[n][0], ' ');
    EXPECT_LE(lines[n].size() - 1 + 4, 79u);
    // An underscore becomes a line-drawing character, or a line end without colours.
    EXPECT_EQ(lines[n].find('_'), std::string::npos);
  }
}

TEST(SampleBoard, HistoriesHaveOneSectionPerCompanyInOrder) {
  const std::vector<std::string> config = SampleLines("BULVTXT.CFG");
  const std::vector<std::string> histories = SampleLines("BULVCOMP.HST");
  ASSERT_EQ(config.size(), 36u);
  EXPECT_LE(histories.size(), 200u);
  std::vector<std::string> headings;
  for (size_t n = 0; n < histories.size(); ++n) {
    EXPECT_LE(histories[n].size(), 79u) << "line " << n + 1;
    EXPECT_EQ(histories[n].find('_'), std::string::npos) << "line " << n + 1;
    if (!histories[n].empty() && histories[n][0] == '-') {
      ASSERT_LT(n + 1, histories.size());
      headings.push_back(histories[n + 1]);
    }
  }
  ASSERT_FALSE(histories.empty());
  EXPECT_EQ(histories[0], "-") << "the first section needs a separator above it";
  ASSERT_EQ(headings.size(), static_cast<size_t>(kCompanies));
  for (int i = 1; i <= kCompanies; ++i) {
    const std::string& name = config[static_cast<size_t>(2 * i)];
    EXPECT_LE(name.size(), 25u) << name << " does not fit the board's name column";
    EXPECT_EQ(headings[static_cast<size_t>(i - 1)].rfind(name, 0), 0u)
        << "section " << i << " is \"" << headings[static_cast<size_t>(i - 1)] << "\", not "
        << name;
  }
}

}  // namespace
