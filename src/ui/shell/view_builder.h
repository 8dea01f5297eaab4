#pragma once

namespace zorvex::ui {

class ViewHost;

// One view of the main window as the navigator sees it: it fills the emptied content area when
// the user switches to it, and reacts to Ctrl+R and to the debounced search while it is shown.
class ViewBuilder {
 public:
  virtual ~ViewBuilder() = default;

  // Sets the header title and fills host.content().
  virtual void build(ViewHost& host) = 0;
  // Reloads the view (Ctrl+R). Most views have nothing to reload.
  virtual void refresh() {}
  // The search text has settled. Only the game views search.
  virtual void search() {}
};

}  // namespace zorvex::ui
