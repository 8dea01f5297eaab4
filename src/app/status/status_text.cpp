/*
 * Picks the status bar's wording and colour key from plain flags; in a probe's line, offline wins
 * whatever the readiness says.
 */
#include "app/status/status_text.h"

namespace zorvex {

StatusText probe_status_text(bool online, bool server_ready) {
  if (!online) return {"🟡 Serwer offline (tryb offline - dane z cache)", "warning"};
  return {std::string("🟢 Serwer online | Discord: ") + (server_ready ? "✅" : "🔄"), "success"};
}

StatusText monitor_status_text(bool server_ready) {
  if (server_ready) return {"🟢 Serwer online", "success"};
  return {"🟡 Tryb offline", "warning"};
}

}  // namespace zorvex
