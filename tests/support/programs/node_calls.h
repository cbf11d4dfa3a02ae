#pragma once
// Callers of a game of several at once, each a remote caller of the real bulv on a node of his own
// (a drop file in the node's own directory), and the steps of a visit the node tests share.

#include <memory>
#include <string>
#include <string_view>

#include "tests/support/programs/bulv_session.h"

namespace testing_support {

inline constexpr char kCommandPrompt[] = "Turns Remain] --==> ";

// `name` calls on node `node` as a remote caller.
std::unique_ptr<BulvSession> CallOnNode(const GameDirectory& game, std::string_view name, int node);
// The credits' and the news' pauses, up to the first command prompt.
void ToFirstPrompt(BulvSession& s);
// `name` calls on node `node` and is taken to his first command prompt.
std::unique_ptr<BulvSession> CallToPrompt(const GameDirectory& game, std::string_view name,
                                          int node);
// Buys `quantity` of company `k` from the command prompt; what was shown up to the next prompt.
std::string Buy(BulvSession& s, int k, int quantity);
// The end of a visit from the command prompt: quit, no message, no board, no rankings; the door
// exits with 0.
void Leave(BulvSession& s);

}  // namespace testing_support
