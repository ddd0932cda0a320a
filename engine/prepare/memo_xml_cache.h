// The XML of printed memos whose printing changes nothing but their text, made once per template
// memo: writing a page then costs a copy of the fixed parts and the escaped text, instead of a
// copy of the memo object and a walk over all its properties. The result is byte for byte what
// AppendComponentXml writes for the printed copy.
//
// One cache per preparation; entries are keyed by the template memo, which must outlive it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace rs::engine {

class TfrxBand;
class TfrxView;

class MemoXmlCache {
 public:
  struct Entry {
    std::string before_text, after_text;  // the element around its escaped Text value
    std::string without_text;             // the whole element when the text is empty (the default)
    void Append(std::string& out, std::string_view text) const;
  };

  // The entry for a view printed in band; nullptr when printing may change more than the text
  // (not a memo, a highlight condition, a hyperlink expression, stretching in a stretched band).
  const Entry* Find(const TfrxView& view, const TfrxBand& band);

 private:
  struct Slot {
    bool usable = false;
    Entry entry;
  };
  static Slot Make(const TfrxView& view, const TfrxBand& band);
  std::unordered_map<const TfrxView*, Slot> slots_;
};

}  // namespace rs::engine
