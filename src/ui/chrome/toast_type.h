#pragma once

#include <string_view>

namespace zorvex::ui {

// How a kind of toast looks and how long it stays. These colours are the toasts' own.
struct ToastType {
  std::string_view name;
  int duration_ms;
  std::string_view color;
  std::string_view icon;
  std::string_view title;
};

// The row of a type name; any name outside the table gets the plain information row.
const ToastType& toast_type(std::string_view name);

}  // namespace zorvex::ui
