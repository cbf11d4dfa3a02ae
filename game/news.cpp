#include "game/news.h"

#include "data/message_file.h"

namespace game {

void PostNews(door::Door& door, std::string_view text, const data::LockHeld& held) {
  data::PostMessage(door, data::kNewsAddressee, text, data::kPostReuse, held);
}

std::string NoticesOf(std::string_view player) { return std::string(player) + data::kNoticeSuffix; }

void PostNotice(door::Door& door, std::string_view player, std::string_view text, int mode,
                const data::LockHeld& held) {
  data::PostMessage(door, NoticesOf(player), text, mode, held);
}

}  // namespace game
