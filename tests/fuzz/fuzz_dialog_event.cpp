// Dialog page events: any text either runs, assigning to the controls of a small dialog page, or
// raises ReportError naming the statement. The first byte picks the literal style.
#include <cstdint>
#include <string>

#include "engine/expr/evaluator.h"
#include "engine/model/dialog_page.h"
#include "engine/prepare/dialog_events.h"
#include "engine/report_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool pascal = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  rs::engine::TfrxDialogPage page;
  page.Name = "D";
  page.Add<rs::engine::TfrxEditControl>()->Name = "Edit1";
  page.Add<rs::engine::TfrxDateEditControl>()->Name = "Date1";
  page.Add<rs::engine::TfrxCheckBoxControl>()->Name = "Check1";
  page.Add<rs::engine::TfrxComboBoxControl>()->Name = "Combo1";
  page.Add<rs::engine::TfrxMemoControl>()->Name = "Memo1";
  rs::engine::EmptyExpressionContext context;
  try {
    rs::engine::RunDialogEvent("D.OnActivate", text, page, context, pascal);
  } catch (const rs::engine::ReportError&) {
  }
  return 0;
}
