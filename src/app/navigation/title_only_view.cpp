#include "app/navigation/title_only_view.h"

#include "app/navigation/main_window_services.h"

namespace zorvex {

void TitleOnlyView::build(MainWindowServices& services) { services.set_header_title(title_); }

}  // namespace zorvex
