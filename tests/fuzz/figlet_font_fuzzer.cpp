// A FIGlet font file, and the banner rendered with it.
#include "app/figlet_font.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zorvex::fuzzing::as_text(data, size);
  const zorvex::FigletFontLoad load = zorvex::FigletFont::parse(text);
  if (!load.font) return 0;
  (void)load.font->render("ZORVEX");
  (void)load.font->render(text.substr(0, 64));
  return 0;
}
