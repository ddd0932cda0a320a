// The elements of printed bands without a walk over all their properties. A printed band is its
// template band's copy without views, with a Left, Top and Height of its own; from one record to
// the next only Top changes. So each template band's start tag is made once with Top left out,
// and writing a band costs a copy of that and the number of its Top. The result is byte for byte
// what AppendComponentXml, AppendComponentXmlStart and AppendComponentXmlEnd write.
//
// One cache per preparation; entries are keyed by the template band, which must outlive it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace rs::engine {

class TfrxBand;

class BandXmlCache {
 public:
  // Appends the element of `printed`, a copy of `source` without children that differs from it
  // at most in Left, Top and Height, holding children_xml.
  void Append(std::string& out, const TfrxBand& printed, const TfrxBand& source, std::string_view children_xml);

 private:
  struct Entry {
    double left = 0, height = 0;  // the band's the parts were made for
    std::string before_top;       // "<Class Name=... Left=..." up to where Top goes
    std::string after_top;        // the attributes after Top, without the tag's end
    bool usable = false;
    int makes = 0;
  };
  const Entry* Find(const TfrxBand& printed, const TfrxBand& source);
  static bool Make(Entry& entry, const TfrxBand& printed);

  std::unordered_map<const TfrxBand*, Entry> entries_;
};

}  // namespace rs::engine
