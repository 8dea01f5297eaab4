/*
 * UTF-8 helpers that accept malformed input as well. utf8_lower() and utf8_code_points() decode
 * through decode_at(), which moves the index forward on every call, so their loops end.
 * utf8_length() and utf8_prefix() only tell continuation bytes (80 to BF) from the others, and
 * without_bidi_controls() matches byte sequences without decoding.
 */
#include "core/text.h"

namespace zorvex {
namespace {

char32_t lower_code_point(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c < 0x80) return c;
  // À (C0) gives à (E0). D7 is the multiplication sign, which has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  // In these runs a capital is even and its small letter comes next: Ą (104) gives ą (105).
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c % 2 == 0) ? c + 1 : c;
  // Here the capitals are odd instead: Ł (141) gives ł (142), Ż (17B) gives ż (17C).
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
  // The small ÿ lies back in Latin-1, outside the pairs above.
  if (c == 0x178) return 0xFF;
  // 3A2 is an unassigned gap among the Greek capitals.
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // For ą (U+0105) the upper bits are 4 and the low six are 5, which gives C4 85.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one code point at text[i]; malformed bytes come back as themselves, one at a time.
char32_t decode_at(std::string_view text, std::size_t& i, bool& valid) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // A stray continuation byte gets 0 here and is then refused by the next line, as is a sequence
  // that the end of the text cuts short.
  const std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  valid = lead < 0x80 || (extra > 0 && lead < 0xF8 && i + extra < text.size());
  if (!valid || extra == 0) {
    ++i;
    return lead;
  }
  // The mask leaves the lead's payload: 0x1F, 0x0F or 0x07 for one, two or three further bytes. C4
  // 85 starts as 4 and becomes (4 << 6) | 5 = 0x105.
  char32_t c = lead & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      valid = false;
      // Only the lead is given up, so a good character that starts at the offending byte is still
      // decoded.
      ++i;
      return lead;
    }
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  i += extra + 1;
  return c;
}

}  // namespace

std::string utf8_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool valid = true;
    const std::size_t start = i;
    const char32_t c = decode_at(text, i, valid);
    // The byte is copied raw; append_utf8 would turn it into a two-byte character.
    if (!valid)
      out += text[start];
    else
      append_utf8(out, lower_code_point(c));
  }
  return out;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view BLANKS = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(BLANKS);
  return text.substr(first, last - first + 1);
}

std::size_t utf8_length(std::string_view text) {
  // "żółw" has 7 bytes, 3 of them continuation bytes, and counts 4.
  std::size_t count = 0;
  for (const char ch : text)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
  return count;
}

std::string utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
    // Each step takes one byte and the continuation bytes behind it: 2 code points of "żółw" end
    // at byte 4.
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(text.substr(0, end));
}

std::u32string utf8_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool valid = true;
    out += decode_at(text, i, valid);
  }
  return out;
}

std::string without_bidi_controls(std::string_view text) {
  // Every control is D8 9C or E2 80 8E/8F/AA-AE or E2 81 A6-A9: most texts hold neither lead.
  if (text.find_first_of("\xD8\xE2") == std::string_view::npos) return std::string(text);
  const auto control_at = [&](std::size_t i) -> std::size_t {
    const auto at = [&](std::size_t k) {
      // Past the end reads as 0, which no pattern matches, so a control cut short is kept.
      return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
    };
    if (at(i) == 0xD8 && at(i + 1) == 0x9C) return 2;
    if (at(i) != 0xE2) return 0;
    const unsigned second = at(i + 1), third = at(i + 2);
    if (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE)))
      return 3;
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;
    return 0;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Trying every byte position is sound for valid UTF-8, where D8 and E2 occur only as lead
    // bytes.
    if (const std::size_t length = control_at(i)) {
      i += length;
      continue;
    }
    out += text[i++];
  }
  return out;
}

}  // namespace zorvex
