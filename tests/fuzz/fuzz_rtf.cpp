// RTF document model, and the plain text and rich-text splicing built on it: any bytes parse
// without crashing, hanging or deep recursion (groups nest at most 256 deep, numbers of any
// length); what the model writes reads back into a tree that writes it again unchanged (after
// one more round, which settles escapes that only the removed line ends kept apart); the tables
// either read or raise ReportError.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/report_error.h"
#include "engine/rtf/rtf_document.h"
#include "engine/rtf/rtf_plain_text.h"
#include "exports/rtf/rtf_rich_text.h"
#include "exports/rtf/rtf_tables.h"

namespace {

std::string Written(const std::string& text) {
  if (text.size() < 2) return text;
  const rs::engine::TGmlRtf doc(text);
  std::string out;
  doc.Serialize(out);
  return out;
}

void ReadTables(const rs::engine::TGmlRtf& doc) {
  try {
    for (int i = 0; i < doc.FontsCount(); ++i) {
      doc.Font(i)->GetName();
      doc.Font(i)->GetIndex();
    }
    for (int i = 0; i < doc.ColorsCount(); ++i) doc.Color(i)->Serialize();
  } catch (const rs::engine::ReportError&) {
    // An invalid colour table, or an entry without a value: reported, not a crash.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (size < 2) {
    try {
      rs::engine::TGmlRtf doc(text);
      std::abort();  // too short a text must be refused
    } catch (const rs::engine::ReportError&) {
    }
    return 0;
  }
  const rs::engine::TGmlRtf doc(text);
  ReadTables(doc);
  const std::string once = Written(text);
  const std::string twice = Written(once);
  if (Written(twice) != twice) std::abort();  // writing does not settle

  rs::engine::RtfToPlainText("{\\rtf" + text);
  rs::engine::RtfFontTable fonts;
  rs::engine::RtfColorTable colors;
  const std::string body = rs::engine::RtfSpliceRichText(text, fonts, colors);
  if (body.empty() || body.front() != '{' || body.back() != '}') std::abort();  // a cell body is a group
  return 0;
}
