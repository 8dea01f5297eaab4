/*
 * Sets the header title and adds nothing to the area.
 */
#include "app/navigation/title_only_view.h"

#include "ui/shell/view_host.h"

namespace zorvex {

void TitleOnlyView::build(ui::ViewHost& host) { host.set_header_title(title_); }

}  // namespace zorvex
