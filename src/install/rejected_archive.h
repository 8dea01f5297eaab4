#pragma once

#include <filesystem>

// An archive that failed its checksum or could not be extracted for its own bytes stays in the
// downloads folder, full size, until the game's next job; a marker beside it
// ("<id>.zip.rejected") tells that job to fetch it anew instead of taking it as complete.
namespace zorvex {

void mark_archive_rejected(const std::filesystem::path& archive);

// When `archive` is marked: deletes it and its marker and answers true.
bool discard_if_rejected(const std::filesystem::path& archive);

// Forgets the marker, if any (the archive was fetched anew or removed).
void clear_rejected_mark(const std::filesystem::path& archive);

}  // namespace zorvex
