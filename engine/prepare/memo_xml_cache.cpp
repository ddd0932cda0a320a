/*
 * Makes per-memo XML templates. A clone of the memo is written once with a marker as its Text, and
 * the output is cut at the marker into the parts before and after the text. The element is also
 * written with an empty text. Find probes a view the first time it is seen and keeps the result,
 * even an unusable one, so each template memo is probed at most once.
 */
#include "engine/prepare/memo_xml_cache.h"

#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/template/component_xml.h"

namespace rs::engine {
namespace {

// Stands for the text while the element is written once; DEL characters are written as they are.
constexpr std::string_view kTextMarker = "\x7f\x7fprinted memo text\x7f\x7f";

}  // namespace

void MemoXmlCache::Entry::Append(std::string& out, std::string_view text) const {
  if (text.empty()) {
    out += without_text;
    return;
  }
  out += before_text;
  AppendXmlAttributeValue(out, text);
  out += after_text;
}

const MemoXmlCache::Entry* MemoXmlCache::Find(const TfrxView& view, const TfrxBand& band) {
  auto [it, added] = slots_.try_emplace(&view);
  // try_emplace adds the slot only once per view, and later calls return the stored result without
  // probing again.
  if (added) it->second = Make(view, band);
  return it->second.usable ? &it->second.entry : nullptr;
}

MemoXmlCache::Slot MemoXmlCache::Make(const TfrxView& view, const TfrxBand& band) {
  Slot slot;
  auto* memo = dynamic_cast<const TfrxCustomMemoView*>(&view);
  // These memos may print with more than a new text, so an unusable slot is returned and the
  // caller writes them the full way.
  if (!memo || !memo->Highlight.Condition.empty() || !memo->Hyperlink.Expression.empty() ||
      (band.Stretched && memo->StretchMode != TfrxStretchMode::smDontStretch))
    return slot;
  std::unique_ptr<TfrxComponent> copy = memo->Clone();
  auto& probe = static_cast<TfrxCustomMemoView&>(*copy);
  probe.Text = kTextMarker;
  std::string xml;
  AppendComponentXml(xml, probe);
  const size_t at = xml.find(kTextMarker);
  // The marker must appear exactly once. If it is missing or repeated, cutting at it cannot be
  // relied on.
  if (at == std::string::npos || xml.find(kTextMarker, at + 1) != std::string::npos) return slot;
  slot.entry.before_text = xml.substr(0, at);
  slot.entry.after_text = xml.substr(at + kTextMarker.size());
  // Empty text is the default, so its element is written by itself rather than assumed to be the
  // two parts joined.
  probe.Text.clear();
  AppendComponentXml(slot.entry.without_text, probe);
  slot.usable = true;
  return slot;
}

}  // namespace rs::engine
