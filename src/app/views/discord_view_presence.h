#pragma once

#include "media/discord_rich_presence.h"
#include "ui/shell/view_presence.h"

namespace zorvex {

// Navigation's presence calls, told to the Discord presence.
class DiscordViewPresence final : public ui::ViewPresence {
 public:
  explicit DiscordViewPresence(media::DiscordRichPresence& presence) : presence_(presence) {}
  void set_browsing_store() override { presence_.set_browsing_store(); }
  void set_browsing_library() override { presence_.set_browsing_library(); }

 private:
  media::DiscordRichPresence& presence_;
};

}  // namespace zorvex
