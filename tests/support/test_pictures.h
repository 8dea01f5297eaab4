#pragma once

#include <QString>

#include <string_view>

namespace zorvex::testing {

// Where a test writes a picture for a reviewer to look at: the build's test-pictures folder
// (made on first use), never the source tree or the working directory.
QString picture_file(std::string_view name);

}  // namespace zorvex::testing
