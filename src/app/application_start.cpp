#include "app/application_start.h"

#include "core/console.h"

#include <QApplication>

#include <cstdlib>
#include <vector>

namespace zorvex {
namespace {

// The context's texts point into Qt's static data, so they outlive the start.
struct HeldMessage {
  QtMsgType type;
  const char* file;
  int line;
  const char* function;
  const char* category;
  QString text;
};

std::vector<HeldMessage>& held_messages() {
  static std::vector<HeldMessage> messages;
  return messages;
}

void hold_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // A platform plugin that cannot start is Qt's only fatal message before the event loop.
  if (type == QtFatalMsg) {
    console::line(NO_DISPLAY_TEXT);
    std::_Exit(NO_DISPLAY_EXIT_CODE);
  }
  held_messages().push_back(
      {type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

std::unique_ptr<QApplication> start_application(int& argc, char** argv) {
  const QtMessageHandler previous = qInstallMessageHandler(hold_message);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  for (const HeldMessage& message : held_messages())
    qt_message_output(message.type,
                      QMessageLogContext(message.file, message.line, message.function,
                                         message.category),
                      message.text);
  held_messages().clear();
  return application;
}

}  // namespace zorvex
