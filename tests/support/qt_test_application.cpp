// The application object that widget tests need, with the launcher's appearance, alive for the
// whole test run.
#include "ui/kit/dark_appearance.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The offscreen platform reports every window feature it lacks (raise, opacity, size hints);
// those lines say nothing about the launcher.
QtMessageHandler qt_handler = nullptr;

void drop_platform_notes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (!text.startsWith("This plugin does not support")) qt_handler(type, context, text);
}

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qt_handler = qInstallMessageHandler(drop_platform_notes);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    zorvex::ui::apply_dark_appearance(*app_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[9] = "ui_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
