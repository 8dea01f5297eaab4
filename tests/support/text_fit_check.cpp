#include "support/text_fit_check.h"

#include "ui/kit/elided_label.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <optional>
#include <vector>

namespace zorvex::testing {
namespace {

// Emoji sequences measure a pixel or two wider than the label's own size hint; a cut word is
// far more than that.
constexpr int WIDTH_TOLERANCE = 2;

QString describe(const QWidget& widget, const QString& text, const QString& problem) {
  return QString("%1 \"%2\": %3").arg(widget.metaObject()->className(), text, problem);
}

QString size_text(QSize size) { return QString("%1×%2").arg(size.width()).arg(size.height()); }

// The area a label's text is laid out in, and what the text needs there.
std::optional<QString> label_problem(const QLabel& label) {
  if (label.text().isEmpty()) return std::nullopt;
  QString text = label.text();
  if (const auto* elided = qobject_cast<const ui::ElidedLabel*>(&label)) {
    if (elided->elided() && elided->toolTip() != label.text())
      return describe(label, text, "cut without the whole text in its tooltip");
    text = elided->shown_text();
  }
  const int margin = label.margin();
  const QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
  // Measured from the top left, as QLabel measures itself: a centred text's rounding would add
  // a pixel that it never draws.
  int flags = Qt::TextExpandTabs;
  if (label.wordWrap()) flags |= Qt::TextWordWrap;
  const QFontMetrics metrics(label.font());
  const QRect needed = metrics.boundingRect(QRect(room.topLeft(), QSize(room.width(), 100000)),
                                            flags, text);
  if (needed.width() > room.width() + WIDTH_TOLERANCE || needed.height() > room.height())
    return describe(label, text,
                    "needs " + size_text(needed.size()) + ", has " + size_text(room.size()));
  return std::nullopt;
}

std::optional<QString> button_problem(const QAbstractButton& button) {
  if (button.text().isEmpty()) return std::nullopt;
  QRect room = button.rect();
  if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = push->text();
    option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
  }
  // A button's one line is centred in it: what must fit is the ink, across its full advance.
  const QFontMetrics metrics(button.font());
  const QSize needed(metrics.horizontalAdvance(button.text()),
                     metrics.tightBoundingRect(button.text()).height());
  if (needed.width() > room.width() + WIDTH_TOLERANCE || needed.height() > room.height())
    return describe(button, button.text(),
                    "needs " + size_text(needed) + ", has " + size_text(room.size()));
  return std::nullopt;
}

bool scrolls_its_content(const QWidget& widget) {
  const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
  return area != nullptr && area->viewport() == &widget;
}

// Whether an ancestor up to the window cuts part of the widget off.
std::optional<QString> cut_by_ancestor(const QWidget& widget, const QString& text) {
  QRect rect = widget.rect();
  const QWidget* child = &widget;
  for (const QWidget* parent = widget.parentWidget(); parent != nullptr;
       child = parent, parent = parent->parentWidget()) {
    if (child->isWindow()) break;
    rect.translate(child->pos());
    if (scrolls_its_content(*parent)) break;
    if (!parent->rect().contains(rect))
      return describe(widget, text,
                      QString("cut by the edge of %1").arg(parent->metaObject()->className()));
  }
  return std::nullopt;
}

// The part of `widget` the window shows: a scrolling area's content only within its viewport.
QRect visible_area(const QWidget& widget, const QWidget& window) {
  QRect area(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  for (const QWidget* parent = widget.parentWidget(); parent != nullptr && parent != &window;
       parent = parent->parentWidget())
    if (scrolls_its_content(*parent)) area &= QRect(parent->mapTo(&window, QPoint(0, 0)), parent->size());
  return area;
}

}  // namespace

QStringList clipped_texts(QWidget& window) {
  window.ensurePolished();
  QApplication::processEvents();
  QStringList problems;
  struct Shown {
    const QWidget* widget;
    QString text;
    QRect area;  // in the window
  };
  std::vector<Shown> shown;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    // A window's part may be checked too; what another window holds is not its concern.
    if (!widget->isVisibleTo(&window) || widget->window() != window.window()) continue;
    std::optional<QString> problem;
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      text = label->text();
      problem = label_problem(*label);
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      text = button->text();
      problem = button_problem(*button);
    } else {
      continue;
    }
    if (text.isEmpty()) continue;
    if (!problem) problem = cut_by_ancestor(*widget, text);
    if (problem) problems << *problem;
    shown.push_back({widget, text, visible_area(*widget, window)});
  }
  // A text that lies over another one hides part of it; one scrolled out of sight hides nothing.
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j)
      if (shown[i].area.intersects(shown[j].area) &&
          !shown[i].widget->isAncestorOf(shown[j].widget) &&
          !shown[j].widget->isAncestorOf(shown[i].widget))
        problems << describe(*shown[i].widget, shown[i].text, "overlaps \"" + shown[j].text + "\"");
  return problems;
}

}  // namespace zorvex::testing
