/*
 * Encodes an RgbImage as a PNG held wholly in memory, then writes it out in one go. write_png
 * copies the rows behind their filter bytes, compresses them with zlib, and lets put_chunk frame
 * the header, the pixel data and the end mark in the order PNG requires.
 */
#include "content/png_file.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace zorvex::devserver {
namespace {

void put_u32(std::string& out, std::uint32_t value) {
  // Most significant byte first, as PNG wants: 640 becomes 00 00 02 80.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

void put_chunk(std::string& out, const char (&type)[5], const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // The length field counts the data alone, but the checksum covers type and data, so the two are
  // joined first.
  const std::string body = std::string(type, 4) + data;
  out += body;
  put_u32(out, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

void RgbImage::set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Points outside the picture are dropped, so painters may draw across its edges.
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
  pixels[at] = r;
  pixels[at + 1] = g;
  pixels[at + 2] = b;
}

void write_png(const std::filesystem::path& file, const RgbImage& image) {
  // Each row starts with its filter type, 0 (none).
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 3;
  std::string raw;
  raw.reserve((row_bytes + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(image.pixels.data()) + y * row_bytes, row_bytes);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  // packed_size goes in as the worst-case capacity and comes back as the real length, to which the
  // buffer is then cut.
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("PNG: zlib");
  packed.resize(packed_size);

  std::string header;
  put_u32(header, static_cast<std::uint32_t>(image.width));
  put_u32(header, static_cast<std::uint32_t>(image.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace

  std::string png = "\x89PNG\r\n\x1a\n";
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  // Also catches a failed open, since writing to an unopened stream leaves it in a failed state.
  if (!out) throw std::runtime_error("PNG: " + file.string());
}

}  // namespace zorvex::devserver
