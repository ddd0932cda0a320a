/*
 * Hands out numbered SVG ids, one counter per thread, and builds hatch pattern definitions as
 * text.
 */
#include "exports/html5/svg_defs.h"

namespace rs::engine {
namespace {

// Each thread has its own counter, so exports on different threads neither share it nor race on
// it.
thread_local unsigned long long t_svg_id = 0;

}  // namespace

// Pre-increment makes the first id after a reset SVGUID1.
std::string NewSvgId() { return "SVGUID" + std::to_string(++t_svg_id); }

void ResetSvgIds() { t_svg_id = 0; }

std::string SvgHatchPattern(SvgHatchLines hatch, const std::string& stroke, const std::string& id) {
  // Turned hatches use a 6-unit cell. For example, horizontal plus vertical with rotated gives a
  // 45-degree crosshatch on a 6x6 grid.
  const char* size = hatch.rotated ? "6" : "8";
  std::string svg = "<defs><pattern id=\"" + id + "\" width=\"" + size + "\" height=\"" + size +
                    "\" patternUnits=\"userSpaceOnUse\"" + (hatch.rotated ? " patternTransform=\"rotate(45)\"" : "") +
                    ">";
  // Unset line coordinates default to 0, so this line runs along the cell's top edge and the
  // vertical one runs down its left edge.
  if (hatch.horizontal) svg += std::string("<line x2=\"") + size + "\" stroke=\"" + stroke + "\" stroke-width=\"1.4\" />";
  if (hatch.vertical) svg += std::string("<line y2=\"") + size + "\" stroke=\"" + stroke + "\" stroke-width=\"1.4\" />";
  return svg + "</pattern></defs>";
}

}  // namespace rs::engine
