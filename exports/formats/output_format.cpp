/*
 * Linear searches over the format rows, each returning the first match in table order or null.
 * Request-name matching ignores case and skips rows without a code; name matching skips rows
 * without a writer.
 */
#include "exports/formats/output_format.h"

#include "platform/text/ascii_case.h"

namespace rs::engine {

const OutputFormat* OutputFormats::ByCode(TfrxServerFormat code) const {
  for (const OutputFormat& f : rows_)
    if (f.code == code) return &f;
  return nullptr;
}

const OutputFormat* OutputFormats::ByRequestName(std::string_view value) const {
  for (const OutputFormat& f : rows_) {
    if (!f.code) continue;
    for (const std::string& name : f.request_names)
      if (rs::EqualsIgnoreCase(name, value)) return &f;
  }
  return nullptr;
}

const OutputFormat* OutputFormats::ByName(std::string_view name) const {
  for (const OutputFormat& f : rows_)
    if (f.writer && EqualsIgnoreCase(f.name, name)) return &f;
  return nullptr;
}

}  // namespace rs::engine
