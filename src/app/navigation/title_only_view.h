#pragma once

#include "ui/shell/view_builder.h"

#include <QString>

namespace zorvex {

// A view whose content has not been built yet: it shows its header title over an empty area.
class TitleOnlyView : public ui::ViewBuilder {
 public:
  explicit TitleOnlyView(QString title) : title_(std::move(title)) {}

  void build(ui::ViewHost& host) override;

 private:
  QString title_;
};

}  // namespace zorvex
