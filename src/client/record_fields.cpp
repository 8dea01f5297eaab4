/*
 * Holds the known fields in one static list, built on the first call and shared by later ones.
 * Order matters: packed records use a field's position as its key byte and expect `id` at 0.
 */
#include "client/record_fields.h"

namespace zorvex {

const std::vector<RecordField>& record_fields() {
  using Json = nlohmann::ordered_json;
  // An empty text is a default in its own right, which fields with std::nullopt lack: their texts
  // are packed in full.
  static const std::vector<RecordField> fields = {
      {"id", Json("")},
      {"name", Json("Unknown")},
      {"icon", Json("🎮")},
      {"description", Json("Brak opisu")},
      {"developer", Json("Nieznany")},
      {"publisher", Json("")},
      {"genre", Json("Nieznany")},
      {"version", Json("1.0")},
      {"price", Json(0)},
      {"size", Json("Nieznany")},
      {"size_mb", Json(0)},
      {"releaseDate", Json("Brak")},
      {"rating", Json("Brak oceny")},
      {"pegi", Json(12)},
      {"language", Json("Polski/Angielski")},
      {"screenshots", Json::array()},
      {"color", Json("")},
      {"downloadUrl", Json("")},
      {"changelog", Json("")},
      {"checksum", std::nullopt},
      {"md5", std::nullopt},
      {"download_url", std::nullopt},
      {"fileUrl", std::nullopt},
      {"file_url", std::nullopt},
      {"discordAttachment", std::nullopt},
  };
  return fields;
}

}  // namespace zorvex
