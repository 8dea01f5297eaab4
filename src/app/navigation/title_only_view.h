#pragma once

#include "app/navigation/view_builder.h"

#include <QString>

namespace zorvex {

// A view whose content has not been built yet: it shows its header title over an empty area.
class TitleOnlyView : public ViewBuilder {
 public:
  explicit TitleOnlyView(QString title) : title_(std::move(title)) {}

  void build(MainWindowServices& services) override;

 private:
  QString title_;
};

}  // namespace zorvex
