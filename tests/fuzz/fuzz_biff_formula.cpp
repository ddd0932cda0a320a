// The workbook formula compiler reads texts that come from report data: any text either compiles
// into tokens no longer than a formula record holds, or raises TBiffFormulaError (the export then
// writes the text). Sheet references go into a workbook's link table.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "exports/xls/biff_formula.h"
#include "exports/xls/biff_workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  rs::xls::TBiffWorkbook links;
  try {
    const std::string tokens = rs::xls::TBiffFormulaCompiler(&links).Compile(text);
    if (tokens.empty() || tokens.size() > 1800) std::abort();
  } catch (const rs::xls::TBiffFormulaError&) {
  }
  return 0;
}
