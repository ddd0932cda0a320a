// libFuzzer target: the vector translator (the metafile player onto a PDF page) must take any
// bytes without crashing, and whatever the metafile does the page's content must stay a content
// stream every reader takes: "q" and "Q" balanced, never a "Q" too many, no number that is not a
// number. A violation aborts, so the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "exports/pdf/pdf_canvas.h"
#include "platform/canvas/emf_player.h"
#include "platform/fonts/font_service.h"

namespace {

void CheckContent(const std::string& content) {
  int depth = 0;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i <= content.size(); ++i) {
    if (i < content.size() && content[i] != '\n') continue;
    const std::string_view line(content.data() + line_start, i - line_start);
    if (line == "q") ++depth;
    if (line == "Q" && --depth < 0) std::abort();
    line_start = i + 1;
  }
  if (depth != 0) std::abort();
  for (const char* word : {"nan", "inf", "e+", "e-"})
    if (content.find(word) != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::ostringstream out;
  rs::pdf::PdfDocument document(out, rs::FontService::Shared(), false, false);
  rs::pdf::PdfContent content;
  rs::pdf::PdfPageResources resources;
  {
    rs::pdf::PdfCanvas canvas(document, content, resources, 100);
    try {
      rs::EmfPlayer player(bytes);
      player.Play(canvas, {0, 0, 64, 64});
    } catch (const rs::MetafileError&) {
    }
  }
  CheckContent(content.Take());
  return 0;
}
