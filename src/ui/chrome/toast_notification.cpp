/*
 * Shows a small frameless window that fades in, waits, fades out and deletes itself. The
 * constructor builds the content, finds a free place and starts fade_timer_; fade_step() starts
 * auto_close_ once the toast is fully visible. The timeout, the close button and a left click lead
 * to _close(), which turns the fade round, and its last step calls destroy_now(). The mouse over
 * the toast holds off the automatic closing.
 */
#include "ui/chrome/toast_notification.h"

#include "ui/kit/style.h"
#include "ui/kit/themed_button.h"
#include "ui/kit/themed_frame.h"
#include "ui/kit/themed_label.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace zorvex::ui {
namespace {

// Window background left free on each side of the frame, hence subtracted twice from width and
// height.
constexpr int FRAME_INSET = 2;
constexpr int FRAME_RADIUS = 12;
constexpr int FRAME_BORDER = 2;
constexpr int BAR_WIDTH = 6;
constexpr int BAR_INSET = 8;  // keeps the bar clear of the frame's rounded corners
constexpr int CONTENT_SIDE_MARGIN = 15;
constexpr int CONTENT_VERTICAL_MARGIN = 10;
constexpr int MESSAGE_GAP = 5;
// Used both to wrap the message and to measure it; the two must agree or the computed height is
// wrong.
constexpr int MESSAGE_WRAP = 340;
constexpr int CLOSE_BUTTON_SIZE = 25;

// The head-less platforms have no window opacity and warn at every change; there the toast
// simply stays opaque.
bool window_opacity_supported() {
  // The platform does not change while the program runs, so it is looked up once.
  static const bool supported =
      !QStringList({"offscreen", "minimal"}).contains(QGuiApplication::platformName());
  return supported;
}

// The title beside the type's icon: callers often begin it with that same icon ("🎮 Gra" on a
// game toast), which the header would otherwise show twice.
QString header_title(const QString& title, const QString& icon) {
  // U+FE0F is the invisible selector that asks for the emoji form. An icon may carry it while the
  // title's copy does not, so both spellings are tried.
  const QString bare_icon = QString(icon).remove(QChar(0xFE0F));
  for (const QString& lead : {icon, bare_icon})
    if (!lead.isEmpty() && title.startsWith(lead)) {
      QString rest = title.mid(lead.size());
      // The opposite case: the title has the selector and the icon lacks it.
      if (rest.startsWith(QChar(0xFE0F))) rest.remove(0, 1);
      // A title that is nothing but the icon stays as it is, since the header would otherwise be
      // empty.
      return rest.trimmed().isEmpty() ? title : rest.trimmed();
    }
  return title;
}

}  // namespace

ToastNotification::ToastNotification(QWidget* parent, const QString& message,
                                     const std::string& type, const QString& title,
                                     std::function<void()> on_click, std::optional<int> duration,
                                     int fade_step_ms)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      message_(message),
      type_(type),
      on_click_(std::move(on_click)) {
  // An empty title and a missing duration are taken from the type. A duration of 0 counts as given
  // and closes the toast right after the fade-in.
  const ToastType& kind = toast_type(type);
  title_ = title.isEmpty() ? qt_text(kind.title) : title;
  duration_ = duration.value_or(kind.duration_ms);

  setWindowTitle(QString());
  // The toast must not take the keyboard focus from the window the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme_color("bg"));
  setPalette(palette);
  build_content(kind);
  // Needs a parent, whose position and children decide where the toast goes.
  place(parent);

  auto_close_.setSingleShot(true);
  connect(&auto_close_, &QTimer::timeout, this, &ToastNotification::_close);
  fade_timer_.setInterval(fade_step_ms);
  connect(&fade_timer_, &QTimer::timeout, this, &ToastNotification::fade_step);

  // Set before show(), so that the window first appears at its starting opacity and does not
  // flash.
  apply_opacity();
  show();
  fade_timer_.start();
}

// Builds the frame with its coloured bar, header and message, then fixes the window's size. The
// frame is in no layout of the window, so its geometry is set by hand at the end.
void ToastNotification::build_content(const ToastType& kind) {
  const std::string colour(kind.color);
  auto* frame = new ThemedFrame(this, {.fill = std::string(COLORS["card"]),
                                       .corner_radius = FRAME_RADIUS,
                                       .border_width = FRAME_BORDER,
                                       .border_color = colour});

  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(BAR_INSET, BAR_INSET, 0, BAR_INSET);
  row->setSpacing(0);
  auto* bar = new ThemedFrame(frame, {.fill = colour, .corner_radius = BAR_WIDTH / 2});
  bar->setFixedWidth(BAR_WIDTH);
  row->addWidget(bar);

  auto* content = new QVBoxLayout;
  // The row already insets by 8 at top and bottom, so 2 more make up the vertical margin of 10.
  content->setContentsMargins(CONTENT_SIDE_MARGIN, CONTENT_VERTICAL_MARGIN - BAR_INSET,
                              CONTENT_SIDE_MARGIN, CONTENT_VERTICAL_MARGIN - BAR_INSET);
  content->setSpacing(MESSAGE_GAP);
  row->addLayout(content, 1);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new ThemedLabel(frame, qt_text(kind.icon), {.font_size = 20}));
  header->addWidget(
      new ThemedLabel(frame, header_title(title_, qt_text(kind.icon)), {.font_size = 14, .bold = true}),
      1);
  auto* close_button = new ThemedButton(frame, "✕",
                                        {.fill = "transparent",
                                         .text_color = std::string(COLORS["text"]),
                                         .hover = std::string(COLORS["bg_secondary"]),
                                         .width = CLOSE_BUTTON_SIZE,
                                         .height = CLOSE_BUTTON_SIZE,
                                         .font_size = 12,
                                         .corner_radius = 6});
  connect(close_button, &QPushButton::clicked, this, &ToastNotification::_close);
  header->addWidget(close_button, 0, Qt::AlignTop);
  content->addLayout(header);

  auto* text = new ThemedLabel(frame, message_,
                               {.font_size = 12,
                                .text_color = std::string(COLORS["text_secondary"]),
                                .wrap_width = MESSAGE_WRAP});
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  content->addWidget(text, 1);

  // The size holds one line of message; a message that wraps makes the toast as tall as its
  // lines need, so that none of them is cut off.
  const int frame_width = TOAST_WIDTH - 2 * FRAME_INSET;
  // A message taller than one line of its font has wrapped or contains line breaks.
  const bool wraps = text->heightForWidth(MESSAGE_WRAP) > QFontMetrics(text->font()).height();
  const int height =
      wraps ? std::max(TOAST_HEIGHT, frame->heightForWidth(frame_width) + 2 * FRAME_INSET) : TOAST_HEIGHT;
  setFixedSize(TOAST_WIDTH, height);
  frame->setGeometry(FRAME_INSET, FRAME_INSET, frame_width, height - 2 * FRAME_INSET);
}

// Puts the toast at the parent's top right corner and moves it down past the open ones. Tool
// windows are still children of the parent object, and their y() is in screen coordinates like the
// origin here. A gap above a remaining toast is not filled: the new one goes below it.
void ToastNotification::place(QWidget* parent) {
  const QPoint origin = parent->mapToGlobal(QPoint(0, 0));
  const int x = origin.x() + parent->width() - TOAST_WIDTH - EDGE_MARGIN;
  int y = origin.y() + EDGE_MARGIN;
  for (const auto* other : parent->findChildren<ToastNotification*>(Qt::FindDirectChildrenOnly)) {
    // A destroyed toast is hidden but stays a child until it is deleted, and must not take up
    // room.
    if (other == this || other->is_destroyed()) continue;
    if (other->y() >= y) y = other->y() + other->height() + SPACING;
  }
  move(x, y);
}

// One timer serves both directions. Fading in ends at FADE_STEPS - 1, where the timer stops and
// the waiting time begins; fading out ends at 0 with the toast's destruction.
void ToastNotification::fade_step() {
  fade_level_ += is_closing_ ? -1 : 1;
  apply_opacity();
  if (is_closing_ && fade_level_ <= 0) {
    destroy_now();
  } else if (!is_closing_ && fade_level_ >= FADE_STEPS - 1) {
    fade_timer_.stop();
    // With the mouse already over the toast, the wait starts only in leaveEvent().
    if (!hovered_) auto_close_.start(duration_);
  }
}

void ToastNotification::apply_opacity() {
  if (window_opacity_supported()) setWindowOpacity(opacity());
}

// A second call does nothing, so repeated clicks cannot restart the fade-out.
void ToastNotification::_close() {
  if (is_closing_) return;
  is_closing_ = true;
  auto_close_.stop();
  // A toast closed while still fading in jumps to the top level first, so the fade-out has its
  // full length.
  fade_level_ = FADE_STEPS - 1;
  apply_opacity();
  fade_timer_.start();
}

// Hides at once but defers the deletion, because this also runs inside the toast's own timer slot.
// The flag tells ToastManager and place() to ignore it meanwhile.
void ToastNotification::destroy_now() {
  if (is_destroyed_) return;
  is_destroyed_ = true;
  fade_timer_.stop();
  auto_close_.stop();
  hide();
  deleteLater();
}

void ToastNotification::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  auto_close_.stop();
  QWidget::enterEvent(event);
}

void ToastNotification::leaveEvent(QEvent* event) {
  hovered_ = false;
  // Leaving grants the full duration again, not the rest of it. During the fade-in nothing is
  // started here, as fade_step() does that at its end.
  if (!is_closing_ && !fade_timer_.isActive()) auto_close_.start(duration_);
  QWidget::leaveEvent(event);
}

void ToastNotification::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // A click during the fade-out does not run the action again.
  if (on_click_ && !is_closing_) {
    const QPointer<ToastNotification> alive(this);  // the action may tear down the window
    try {
      on_click_();
    } catch (...) {
      // A failing action must not keep the toast open.
    }
    // If the action deleted the toast, no member may be touched any more, not even through
    // _close().
    if (!alive) return;
  }
  _close();
}

}  // namespace zorvex::ui
