// CPU use of the animated star background: shows it in a window of the main window's size for a
// while and reports the process's CPU time over that span as a share of one core.
//   star_background_bench [seconds]      (default 10; run under Xvfb or offscreen)
#include "ui/chrome/star_background.h"
#include "ui/kit/dark_appearance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr double GOAL_PERCENT = 15.0;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the paint events that reach the background.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zorvex::ui::apply_dark_appearance(app);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;

  QWidget window;
  window.resize(1400, 900);
  auto* background = new zorvex::ui::StarBackground(&window);
  background->setGeometry(window.rect());
  PaintCounter counter;
  background->installEventFilter(&counter);
  window.show();

  double cpu_start = 0;
  QElapsedTimer wall;
  // Measure after the first second, once the window is up and the first full paint is done.
  QTimer::singleShot(1000, [&] {
    counter.paints = 0;
    cpu_start = cpu_seconds();
    wall.start();
  });
  QTimer::singleShot(1000 + seconds * 1000, [&] {
    const double elapsed = wall.elapsed() / 1000.0;
    const double percent = 100.0 * (cpu_seconds() - cpu_start) / elapsed;
    std::printf("platform %s, %d stars, %.1f s: %.1f %% of one core (goal %.0f %%), "
                "%.1f paints/s\n",
                qPrintable(QGuiApplication::platformName()), zorvex::ui::StarField::STAR_COUNT,
                elapsed, percent, GOAL_PERCENT, counter.paints / elapsed);
    app.quit();
  });
  return app.exec();
}
