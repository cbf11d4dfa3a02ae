#pragma once
// The game's own credit, banner and contact texts, shared by the credit box, the title, the options
// menu banner and the information screen.

#include <array>
#include <string_view>

#include "door/output.h"

namespace game {

inline constexpr std::string_view kGameTitle = "Bullvane";
inline constexpr std::string_view kGameVersion = "Version 3.30";

// The middle texts of the title and menu banners.
constexpr int kBannerWidth = 26;
inline constexpr std::string_view kTitleBannerText = " Bullvane ";
inline constexpr std::string_view kVersionBannerText = "       Version 3.30       ";
inline constexpr std::string_view kCreditBannerText = "    Bullvane for Linux    ";

// The credit box: its author line and contact block, each line at most 32 columns.
inline constexpr std::string_view kCreditsAuthorLine = "By the Bullvane for Linux team";
inline constexpr std::array<std::string_view, 3> kCreditsContactLines = {
    "Questions and bug reports:",
    "the Bullvane for Linux issue",
    "tracker, or ask your sysop.",
};

// The information screen: blocks of lines, each in its colour and followed by a blank line.
struct InformationBlock {
  int colour;
  std::array<std::string_view, 2> lines;  // an empty second line is left out
};
inline constexpr std::array<InformationBlock, 5> kInformationBlocks = {{
    {door::kGreen, {"Bullvane for Linux", ""}},
    {door::kLightCyan,
     {"A native Linux rebuild of the Bullvane stock market door,",
      "written and kept up by the Bullvane for Linux project."}},
    {door::kGreen, {"How to reach us", ""}},
    {door::kYellow,
     {"Electronic: the issue tracker of the Bullvane for Linux project.",
      "Postal: none -- your sysop can pass a letter on to us."}},
    {door::kWhiteOnBlue, {" Thank you for playing Bullvane! ", ""}},
}};

}  // namespace game
