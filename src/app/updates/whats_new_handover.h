#pragma once

namespace zorvex {

// What the launcher's own update asks of the what's-new windows when it finds a new launcher:
// the window of the running version's changes beside the update countdown. The greeting and
// what's-new part implements it and hands it to the main window
// (ZorvexLauncher::set_whats_new_handover). UI thread only.
class WhatsNewHandover {
 public:
  virtual ~WhatsNewHandover() = default;
  // Raises the what's-new window when one is open, else opens it for the running version (its
  // fallback window when that version has no changes listed).
  virtual void _show_whatsnew_with_update() = 0;
};

}  // namespace zorvex
