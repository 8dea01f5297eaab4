#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace zorvex::testing {

// Every label and button of `window` (a window or a part of one) that is shown but does not show its whole text: too
// narrow or too low for it, or cut by an ancestor's edge (an ancestor that scrolls its content
// excepted), or lying over another text. A deliberately shortened text (ui::ElidedLabel) passes when its tooltip holds the
// whole text. Each entry names the widget, its text and what is missing.
QStringList clipped_texts(QWidget& window);

}  // namespace zorvex::testing
