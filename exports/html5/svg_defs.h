// Definitions that inline SVG pictures of the layered HTML pages share: element ids, and the hatch
// patterns that fill with a GDI hatch brush. Ids are "SVGUID" + a counter that is unique in the
// whole process, so that pictures of several exports can stand on one page. Thread-safe.
#pragma once

#include <string>

namespace rs::engine {

// Identifiers of SVG definitions (patterns, clip paths) are numbered per export and per thread
// (an export runs on one thread), so that an export gives the same document whatever else the
// process is exporting at the time.
std::string NewSvgId();
// Starts the numbering again; each HTML5 export calls it when it starts.
void ResetSvgIds();

// The strokes of a hatch: horizontal and/or vertical lines, turned by 45 degrees for diagonals.
struct SvgHatchLines {
  bool horizontal = false;
  bool vertical = false;
  bool rotated = false;
};

// "<defs><pattern id=...>...</pattern></defs>": an 8-unit cell (6 for the turned hatches) with
// 1.4-unit lines in `stroke` (a CSS colour); the ground stays transparent.
std::string SvgHatchPattern(SvgHatchLines hatch, const std::string& stroke, const std::string& id);

}  // namespace rs::engine
