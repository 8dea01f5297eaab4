/*
 * Keeps the verdict on an archive as an empty file beside it, so that it outlasts the process.
 */
#include "install/rejected_archive.h"

#include <fstream>
#include <system_error>

namespace zorvex {
namespace {

std::filesystem::path marker_of(const std::filesystem::path& archive) {
  std::filesystem::path marker = archive;
  // += extends the name itself, "7.zip" to "7.zip.rejected"; /= would name a child of the archive.
  marker += ".rejected";
  return marker;
}

}  // namespace

void mark_archive_rejected(const std::filesystem::path& archive) {
  std::ofstream(marker_of(archive));
}

bool discard_if_rejected(const std::filesystem::path& archive) {
  std::error_code ec;
  if (!std::filesystem::exists(marker_of(archive), ec)) return false;
  // The archive goes before its marker: if the run ends in between, the marker still condemns what
  // is left.
  std::filesystem::remove(archive, ec);
  clear_rejected_mark(archive);
  return true;
}

void clear_rejected_mark(const std::filesystem::path& archive) {
  std::error_code ignored;
  std::filesystem::remove(marker_of(archive), ignored);
}

}  // namespace zorvex
