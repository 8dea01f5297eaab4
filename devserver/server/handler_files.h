#pragma once

#include "server/server_context.h"

// Every area of the server is one handler file in handlers/ that defines
//   void register_<name>(ServerContext& context);
// Adding an area is one more line here (and its source file in CMakeLists.txt).
#define ZORVEX_DEVSERVER_HANDLER_FILES(X) \
  X(health_handlers)                      \
  X(catalogue_handlers)                   \
  X(auth_handlers)                        \
  X(library_handlers)                     \
  X(friends_handlers)                     \
  X(chat_handlers)                        \
  X(group_handlers)                       \
  X(static_files)                         \
  X(updater_handlers)                     \
  X(sound_handlers)                       \
  X(weather_handlers)                     \
  X(radio_handlers)                       \
  X(notification_handlers)                \
  X(whats_new_handlers)

namespace zorvex::devserver {
#define ZORVEX_DEVSERVER_DECLARE_HANDLER_FILE(name) void register_##name(ServerContext& context);
ZORVEX_DEVSERVER_HANDLER_FILES(ZORVEX_DEVSERVER_DECLARE_HANDLER_FILE)
#undef ZORVEX_DEVSERVER_DECLARE_HANDLER_FILE
}  // namespace zorvex::devserver
