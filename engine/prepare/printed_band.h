// A band as the band engine printed it, before it is placed on a page: its copy (height, no
// position yet), its views, and the outline text evaluated with the record it was printed for.
// Placing is separate from printing so that bands kept together can wait and move to the next
// page whole, and so that a band allowed to split can be cut across pages.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/band.h"

namespace rs::engine {

struct PrintedBand {
  std::unique_ptr<TfrxBand> band;
  // Views already written as XML (bands that are never cut: the cheap path) ...
  std::string views_xml;
  // ... or kept as objects (bands with AllowSplit), written when the band is placed.
  std::vector<std::unique_ptr<TfrxComponent>> views;
  std::optional<std::string> outline_text;
  // The wrapped lines of memos that continue from a cut, so that cutting the rest again does not
  // wrap the whole remaining text once per page (which made long memos quadratic).
  std::unordered_map<const TfrxComponent*, std::vector<std::string>> wrapped_lines;

  double Height() const { return band->Height; }
};

}  // namespace rs::engine
