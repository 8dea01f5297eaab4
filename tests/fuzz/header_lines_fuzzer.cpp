// The lines of an answer's head, as a server sends them.
#include "fuzz_input.h"
#include "net/header_line.h"

// Feeds the reader line by line and then checks the header map against itself: looking up a name
// must give the value that iterating shows for it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = zorvex::fuzzing::as_text(data, size);
  zorvex::net::HeaderMap headers;
  long status = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    // The piece keeps its newline: "A: 1\nB: 2" arrives as "A: 1\n" and then "B: 2".
    zorvex::net::read_header_line(text.substr(0, end == std::string_view::npos ? text.size() : end + 1),
                                  headers, status);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  for (const auto& [name, value] : headers.items())
    if (headers.get(name) != value) zorvex::fuzzing::broken("a header does not read back");
  return 0;
}
