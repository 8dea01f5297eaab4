#pragma once

#include <QComboBox>
#include <QStringList>

#include <functional>

namespace zorvex {

// A drop-down choice among fixed texts; a new choice tells the owner.
class OptionMenu : public QComboBox {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 200;
  static constexpr int HEIGHT = 32;

  OptionMenu(QWidget* parent, const QStringList& choices,
             std::function<void(const QString& choice)> on_change);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace zorvex
