// zorvex-demo-game: the program inside every demo archive (as game.exe). It shows the name from
// game.json beside its own executable and ends when its window is closed, so that installing,
// launching and playtime can be tried for real.
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QJsonObject read_game_file() {
  QFile file(QCoreApplication::applicationDirPath() + "/game.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QJsonObject game = read_game_file();
  const QString name = game.value("name").toString("Gra demonstracyjna");
  const QString color = game.value("color").toString("#7c4dff");

  QWidget window;
  window.setWindowTitle(name);
  window.setMinimumSize(480, 300);
  window.setStyleSheet(QString("QWidget { background: #101018; color: #f0f0f0; }"
                               "QPushButton { background: %1; border-radius: 8px; padding: 10px 24px;"
                               " font-size: 16px; font-weight: bold; }")
                           .arg(color));
  auto* layout = new QVBoxLayout(&window);
  auto* icon = new QLabel(game.value("icon").toString("🎮"));
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet("font-size: 64px;");
  auto* title = new QLabel(name);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet("font-size: 28px; font-weight: bold;");
  auto* version = new QLabel("Wersja " + game.value("version").toString("1.0"));
  version->setAlignment(Qt::AlignCenter);
  auto* close = new QPushButton("Zamknij");
  QObject::connect(close, &QPushButton::clicked, &window, &QWidget::close);
  layout->addWidget(icon);
  layout->addWidget(title);
  layout->addWidget(version);
  layout->addWidget(close, 0, Qt::AlignCenter);
  window.show();
  return app.exec();
}
