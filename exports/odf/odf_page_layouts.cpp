/*
 * Keeps one text key per stacked page, and the distinct layouts in two parallel vectors sorted by
 * key.
 */
#include "exports/odf/odf_page_layouts.h"

#include <algorithm>

#include "platform/text/number_text.h"

namespace rs::engine {
namespace {

// Values that agree to two decimals give equal keys and so share one layout.
std::string KeyOf(const OdfPageLayout& p) {
  std::string key;
  for (double mm : {p.left_mm, p.top_mm, p.bottom_mm, p.right_mm}) AppendFixed(key, mm, 2);
  AppendInt(key, static_cast<int>(p.orientation));
  AppendFixed(key, p.width, 2);
  AppendFixed(key, p.height, 2);
  return key;
}

}  // namespace

void OdfPageLayouts::Add(const OdfPageLayout& page) {
  const std::string key = KeyOf(page);
  page_keys_.push_back(key);
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
  if (at != keys_.end() && *at == key) return;
  layouts_.insert(layouts_.begin() + (at - keys_.begin()), page);
  keys_.insert(at, key);
}

int OdfPageLayouts::LayoutOf(int page) const {
  if (page < 0 || page >= static_cast<int>(page_keys_.size())) return 0;
  // Indexes settle only after the last Add: a new, smaller key shifts the indexes of the layouts
  // after it.
  return static_cast<int>(std::lower_bound(keys_.begin(), keys_.end(), page_keys_[page]) - keys_.begin());
}

}  // namespace rs::engine
