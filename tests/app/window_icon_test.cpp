/*
 * Checks how an icon found in a folder ends up on one window and on the whole application. Each
 * test fills a temporary folder, reads it with read_window_icon and passes the result to
 * set_window_icon, once with a good picture and once with a broken one.
 */
#include "app/lifecycle/window_icon.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace zorvex {
namespace {

void write_png(const std::filesystem::path& file, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

TEST(WindowIcon, IconPngIsScaledTo32AndAppliesToEveryWindow) {
  testing::TempDir folder;
  // 100 pixels differ from 32, so the size found below can only come from scaling.
  write_png(folder / "icon.png", 100);
  QWidget window;
  // Read on a worker, as the main window has it read while it is being made.
  set_window_icon(window, std::async(std::launch::async, read_window_icon, folder.path()).get());
  EXPECT_EQ(window.windowIcon().availableSizes(), QList<QSize>({QSize(32, 32)}));
  EXPECT_EQ(QApplication::windowIcon().availableSizes(), QList<QSize>({QSize(32, 32)}));
  // The application icon outlives the test, so it is reset for tests that run later.
  QApplication::setWindowIcon(QIcon());
}

TEST(WindowIcon, AnUnreadableIconIsReportedAndTheIcoComesFirst) {
  testing::TempDir folder;
  // Text cannot be decoded as an icon; the good icon.png beside it must not step in.
  std::ofstream(folder / "KVT.ico") << "nie ikona";
  write_png(folder / "icon.png", 32);
  testing::ConsoleCapture console;
  QWidget window;
  set_window_icon(window, read_window_icon(folder.path()));
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_TRUE(console.lines()[0].starts_with("⚠️ Błąd ustawiania ikony: nie można odczytać KVT.ico"));
  EXPECT_TRUE(window.windowIcon().isNull());
}

}  // namespace
}  // namespace zorvex
