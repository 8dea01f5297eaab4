#pragma once

#include <functional>
#include <string>

namespace zorvex {

// The saved city (`weather_city`): how the weather card and its detail window read and write it.
// Either may throw; the caller prints the failure and carries on.
struct WeatherCitySetting {
  std::function<std::string()> load;
  std::function<void(const std::string& city)> save;
};

}  // namespace zorvex
