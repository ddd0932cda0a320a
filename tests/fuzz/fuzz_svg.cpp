// libFuzzer target: the SVG translator must turn any bytes into a well-formed SVG element (what
// was drawn before a fault, then the end tag) without crashing, and every coordinate it writes
// must be a plain finite number. The metafile player under it checks the records; this target
// checks the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exports/svg/emf_to_svg.h"
#include "platform/fonts/font_service.h"

namespace {

// Every value of a geometry attribute holds digits, signs, points, blanks, commas and path
// commands only: no unit, no "nan", no "inf".
void CheckGeometry(const std::string& m) {
  for (const char* name : {" x=\"", " y=\"", " width=\"", " height=\"", " cx=\"", " cy=\"", " rx=\"", " ry=\"",
                           " points=\"", " d=\"", " transform=\"matrix("}) {
    for (size_t at = m.find(name); at != std::string::npos; at = m.find(name, at + 1)) {
      const size_t start = at + std::string_view(name).size(), end = m.find('"', start);
      if (end == std::string::npos) std::abort();
      for (size_t i = start; i < end; ++i)
        if (std::string_view("0123456789.-, MLCZ)").find(m[i]) == std::string_view::npos) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const rs::engine::SvgPicture svg = rs::engine::EmfToSvg(bytes, rs::FontService::Shared());
  const std::string& m = svg.markup;
  if (m.rfind("<svg ", 0) != 0 || m.size() < 6 || m.compare(m.size() - 6, 6, "</svg>") != 0) std::abort();
  CheckGeometry(m);
  return 0;
}
