#pragma once

#include "core/json_file.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvex::testing {

// A real answer of a weather service (tests/media/fixtures).
inline nlohmann::ordered_json weather_fixture(const std::string& name) {
  const JsonRead read = read_json_file(std::string(ZORVEX_MEDIA_FIXTURES) + "/" + name);
  EXPECT_TRUE(read.ok) << name << ": " << read.error;
  return read.value;
}

// The text-weather answer as it comes with lang=pl: the Polish condition beside the English one.
inline nlohmann::ordered_json polish_text_weather(const std::string& condition) {
  nlohmann::ordered_json document = weather_fixture("wttr-j1.json");
  document["current_condition"][0]["lang_pl"] = nlohmann::ordered_json::array({{{"value", condition}}});
  return document;
}

}  // namespace zorvex::testing
