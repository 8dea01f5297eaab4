/*
 * Builds a ZIP archive through libzip, which only records entries as they are added and reads
 * their data when close() writes the archive. Whatever an entry reads from must therefore last
 * until then: texts are kept in buffers_, and generated entries own a heap-allocated
 * GeneratedSource that libzip frees through its callback. Failures throw, and the destructor then
 * discards the unfinished archive.
 */
#include "content/zip_writer.h"

#include <zip.h>

#include <sys/stat.h>

#include <memory>
#include <stdexcept>

namespace zorvex::devserver {
namespace {

// Fast compression: the demo data is regenerated rarely but read often.
constexpr zip_uint32_t DEFLATE_LEVEL = 1;

[[noreturn]] void fail(zip* archive, std::string_view what) {
  throw std::runtime_error(std::string("ZIP ") + std::string(what) + ": " +
                           (archive ? zip_strerror(archive) : "?"));
}

// A libzip source that asks a Fill for its bytes.
struct GeneratedSource {
  std::uint64_t size;
  ZipWriter::Fill fill;
  std::uint64_t offset = 0;
  zip_error_t error{};

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* self = static_cast<GeneratedSource*>(state);
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        // Starts from the beginning at each open, so the source can be read more than once.
        self->offset = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // Limited to what is left; a result of 0 tells libzip that the data has ended. With size
        // 10000 and a buffer of 8192 the reads return 8192, 1808 and 0, and fill is called with
        // size 0 in the last one.
        const std::uint64_t n = std::min<std::uint64_t>(length, self->size - self->offset);
        self->fill(self->offset, static_cast<char*>(data), static_cast<std::size_t>(n));
        self->offset += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = self->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE:
        zip_error_fini(&self->error);
        // libzip sends this command last, so nothing may use the state afterwards.
        delete self;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
      default:
        // Stored in the state because libzip fetches the reason with a separate ZIP_SOURCE_ERROR
        // command.
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

}  // namespace

ZipWriter::ZipWriter(const std::filesystem::path& file) {
  int error = 0;
  archive_ = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive_) {
    zip_error_t details;
    zip_error_init_with_code(&details, error);
    // Copied into a string because the text belongs to `details`, which is released next.
    const std::string message = zip_error_strerror(&details);
    zip_error_fini(&details);
    throw std::runtime_error("ZIP " + file.string() + ": " + message);
  }
}

ZipWriter::~ZipWriter() {
  // archive_ is null after a successful close(), so only an unfinished archive is discarded.
  if (archive_) zip_discard(archive_);
}

void ZipWriter::add_entry(std::string_view name, zip_source_t* source, std::uint32_t mode,
                          bool store) {
  if (!source) fail(archive_, "source");
  const zip_int64_t index = zip_file_add(archive_, std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // libzip takes over the source only when adding succeeds; after a failure it still has to be
    // freed here.
    zip_source_free(source);
    fail(archive_, "entry");
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  // The unix mode sits in the upper 16 bits of the attributes: a regular file with 0644 is 0x81A4,
  // stored as 0x81A40000.
  if (zip_file_set_external_attributes(archive_, entry, 0, ZIP_OPSYS_UNIX, (S_IFREG | mode) << 16) != 0)
    fail(archive_, "attributes");
  if (zip_set_file_compression(archive_, entry, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                               store ? 0 : DEFLATE_LEVEL) != 0)
    fail(archive_, "compression");
}

void ZipWriter::add_directory(std::string_view name) {
  const zip_int64_t index = zip_dir_add(archive_, std::string(name).c_str(), ZIP_FL_ENC_UTF_8);
  if (index < 0) fail(archive_, "directory");
  if (zip_file_set_external_attributes(archive_, static_cast<zip_uint64_t>(index), 0,
                                       ZIP_OPSYS_UNIX, (S_IFDIR | 0755u) << 16) != 0)
    fail(archive_, "attributes");
}

void ZipWriter::add_text(std::string_view name, std::string data, std::uint32_t mode) {
  // A std::list does not move its elements as it grows, so the pointer given to libzip stays
  // valid; a vector could relocate short strings. The 0 below tells libzip not to free the buffer
  // itself.
  const std::string& kept = buffers_.emplace_back(std::move(data));
  add_entry(name, zip_source_buffer(archive_, kept.data(), kept.size(), 0), mode, false);
  content_bytes_ += kept.size();
}

void ZipWriter::add_file(std::string_view name, const std::filesystem::path& source_file,
                         std::uint32_t mode) {
  // Start 0 and length -1 mean the whole file. It must stay in place until close(), when it is
  // read.
  add_entry(name, zip_source_file(archive_, source_file.c_str(), 0, -1), mode, false);
  content_bytes_ += std::filesystem::file_size(source_file);
}

void ZipWriter::add_generated(std::string_view name, std::uint64_t size, Fill fill) {
  auto state = std::make_unique<GeneratedSource>();
  state->size = size;
  state->fill = std::move(fill);
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(archive_, &GeneratedSource::callback, state.get());
  // Until the source exists the unique_ptr owns the state, so a failed creation frees it;
  // add_entry then throws on the null source.
  if (source) state.release();  // the source frees it
  add_entry(name, source, 0644, true);
  content_bytes_ += size;
}

void ZipWriter::close() {
  // A failure throws with archive_ still set, which leaves the discarding to the destructor.
  if (zip_close(archive_) != 0) fail(archive_, "close");
  archive_ = nullptr;
  buffers_.clear();
}

}  // namespace zorvex::devserver
