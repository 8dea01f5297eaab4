#pragma once

#include <string>

namespace zorvex {

// A line of the status bar: its text and the COLORS key it is drawn in.
struct StatusText {
  std::string text;
  std::string color_key;

  bool operator==(const StatusText&) const = default;
};

// The answer of a fresh probe: online with the Discord mark of the server's readiness, or the
// offline note.
StatusText probe_status_text(bool online, bool server_ready);

// The periodic monitor's shorter line.
StatusText monitor_status_text(bool server_ready);

}  // namespace zorvex
