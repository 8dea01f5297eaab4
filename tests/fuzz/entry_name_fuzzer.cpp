// Names of entries in a game's ZIP archive: what is left must stay inside the install folder.
#include "fuzz_input.h"
#include "install/entry_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = zorvex::sanitized_entry_name(zorvex::fuzzing::as_text(data, size));
  if (name.empty()) return 0;
  if (name.front() == '/' || name.back() == '/' || name.find('\\') != std::string::npos)
    zorvex::fuzzing::broken("an entry name that is not relative");
  std::string_view rest = name;
  while (!rest.empty()) {
    const auto end = rest.find('/');
    const std::string_view part = rest.substr(0, end);
    if (part.empty() || part == "." || part == "..") zorvex::fuzzing::broken("an entry name leaves the folder");
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return 0;
}
