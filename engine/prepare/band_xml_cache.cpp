#include "engine/prepare/band_xml_cache.h"

#include <memory>

#include "engine/model/band.h"
#include "engine/template/component_xml.h"
#include "engine/template/property_values.h"

namespace rs::engine {
namespace {

// Stands for Top while the start tag is made once: a number no band stands at.
constexpr double kTopMarker = 987654321.125;
// A band whose Left or Height keeps changing (one that stretches) is made anew only this often;
// after that it is written property by property.
constexpr int kMaxMakes = 32;

}  // namespace

void BandXmlCache::Append(std::string& out, const TfrxBand& printed, const TfrxBand& source,
                          std::string_view children_xml) {
  const Entry* entry = Find(printed, source);
  if (!entry) {
    if (children_xml.empty()) {
      AppendComponentXml(out, printed);
      return;
    }
    AppendComponentXmlStart(out, printed);
    out += children_xml;
    AppendComponentXmlEnd(out, printed);
    return;
  }
  out += entry->before_top;
  if (printed.Top != 0) {  // the default, left out
    out += " Top=\"";
    out += FormatNumberProperty(printed.Top);
    out += '"';
  }
  out += entry->after_top;
  if (children_xml.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  out += children_xml;
  AppendComponentXmlEnd(out, printed);
}

const BandXmlCache::Entry* BandXmlCache::Find(const TfrxBand& printed, const TfrxBand& source) {
  Entry& entry = entries_[&source];
  if (entry.usable && entry.left == printed.Left && entry.height == printed.Height) return &entry;
  if (entry.makes >= kMaxMakes) return nullptr;
  ++entry.makes;
  entry.usable = Make(entry, printed);
  return entry.usable ? &entry : nullptr;
}

// Writes a copy of the band with Top at the marker and cuts the attribute out; the copy with
// Top at 0 must then give the parts alone, or the band is not one this cache can write.
bool BandXmlCache::Make(Entry& entry, const TfrxBand& printed) {
  if (!printed.Children().empty()) return false;
  std::unique_ptr<TfrxComponent> copy = printed.Clone();
  auto& probe = static_cast<TfrxBand&>(*copy);
  probe.Top = kTopMarker;
  std::string xml;
  AppendComponentXml(xml, probe);
  const std::string attribute = " Top=\"" + FormatNumberProperty(kTopMarker) + "\"";
  const size_t at = xml.find(attribute);
  if (at == std::string::npos || xml.find(attribute, at + 1) != std::string::npos || !xml.ends_with("/>")) return false;
  entry.before_top = xml.substr(0, at);
  entry.after_top = xml.substr(at + attribute.size(), xml.size() - 2 - at - attribute.size());
  probe.Top = 0;
  std::string at_zero;
  AppendComponentXml(at_zero, probe);
  if (at_zero != entry.before_top + entry.after_top + "/>") return false;
  entry.left = printed.Left;
  entry.height = printed.Height;
  return true;
}

}  // namespace rs::engine
