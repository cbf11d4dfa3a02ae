#include "tests/support/programs/node_calls.h"

#include <gtest/gtest.h>

namespace testing_support {

std::unique_ptr<BulvSession> CallOnNode(const GameDirectory& game, std::string_view name,
                                        int node) {
  const std::string dir = game.WriteNodeDropFile("node" + std::to_string(node), name, true);
  return std::make_unique<BulvSession>(game, BulvSession::Side::kRemote, FakeDate{}, "", dir);
}

void ToFirstPrompt(BulvSession& s) {
  for (int pause = 0; pause < 2; ++pause) {
    s.Expect("PRESS SPACE");
    s.Type(" ");
  }
  s.Expect(kCommandPrompt);
}

std::unique_ptr<BulvSession> CallToPrompt(const GameDirectory& game, std::string_view name,
                                          int node) {
  std::unique_ptr<BulvSession> session = CallOnNode(game, name, node);
  ToFirstPrompt(*session);
  return session;
}

std::string Buy(BulvSession& s, int k, int quantity) {
  s.Type("P");
  s.Expect("[ Company Number ] [ ? = List ] --==> ");
  s.Type(std::to_string(k) + (k < 10 ? "\r" : ""));
  s.Expect("Max ] --==> ");
  s.Type(std::to_string(quantity) + "\r");
  return s.Expect(kCommandPrompt);
}

void Leave(BulvSession& s) {
  s.Type("Q");
  s.Expect("[Y/N] <==--");
  s.Type("Y");
  for (const char* offer : {"[ View Company Board ]", "[ View Player Rankings ]"}) {
    std::string seen = s.Expect("[Y/N] <==--");
    if (seen.find("[ Send Message ]") != std::string::npos) {
      s.Type("N");
      seen = s.Expect("[Y/N] <==--");
    }
    EXPECT_NE(seen.find(offer), std::string::npos) << seen;
    s.Type("N");
  }
  EXPECT_EQ(s.Finish(), 0);
}

}  // namespace testing_support
