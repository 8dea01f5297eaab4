/*
 * Builds a path inside ZORVEX_TEST_PICTURES_DIR, creating the folder but not the picture.
 */
#include "support/test_pictures.h"

#include <filesystem>

namespace zorvex::testing {

QString picture_file(std::string_view name) {
  const std::filesystem::path folder(ZORVEX_TEST_PICTURES_DIR);
  std::filesystem::create_directories(folder);
  return QString::fromStdString((folder / name).string());
}

}  // namespace zorvex::testing
