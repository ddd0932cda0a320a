/*
 * Maps the class names written in templates and prepared pages to factories of default-constructed
 * components. The table lives in a function-local static, so it is built on the first lookup and
 * shared by every later one. CreateComponent only reads it.
 */
#include "engine/model/class_registry.h"

#include <functional>
#include <unordered_map>

#include "engine/model/band.h"
#include "engine/model/chart_view.h"
#include "engine/model/dialog_page.h"
#include "engine/model/memo_view.h"
#include "engine/model/query.h"
#include "engine/model/report.h"
#include "engine/model/report_page.h"
#include "engine/model/views.h"

namespace rs::engine {
namespace {

using Factory = std::unique_ptr<TfrxComponent> (*)();

// Each instantiation for a registered class gives a plain function pointer that fits the Factory
// type, so the table needs no std::function.
template <class T>
std::unique_ptr<TfrxComponent> Make() {
  return std::make_unique<T>();
}

// The keys are string_views of string literals, which last for the whole program, so no key
// dangles. Static local initialisation runs once, even when threads race to the first call.
const std::unordered_map<std::string_view, Factory>& Table() {
  static const std::unordered_map<std::string_view, Factory> table = {
      {"TfrxReport", &Make<TfrxReport>},
      {"TfrxReportPage", &Make<TfrxReportPage>},
      {"TfrxDialogPage", &Make<TfrxDialogPage>},
      {"TfrxReportTitle", &Make<TfrxReportTitle>},
      {"TfrxPageHeader", &Make<TfrxPageHeader>},
      {"TfrxColumnHeader", &Make<TfrxColumnHeader>},
      {"TfrxHeader", &Make<TfrxHeader>},
      {"TfrxMasterData", &Make<TfrxMasterData>},
      {"TfrxDetailData", &Make<TfrxDetailData>},
      {"TfrxFooter", &Make<TfrxFooter>},
      {"TfrxGroupHeader", &Make<TfrxGroupHeader>},
      {"TfrxGroupFooter", &Make<TfrxGroupFooter>},
      {"TfrxColumnFooter", &Make<TfrxColumnFooter>},
      {"TfrxPageFooter", &Make<TfrxPageFooter>},
      {"TfrxReportSummary", &Make<TfrxReportSummary>},
      {"TfrxChild", &Make<TfrxChild>},
      {"TfrxOverlay", &Make<TfrxOverlay>},
      {"TfrxMemoView", &Make<TfrxMemoView>},
      {"TfrxLineView", &Make<TfrxLineView>},
      {"TfrxShapeView", &Make<TfrxShapeView>},
      {"TfrxPictureView", &Make<TfrxPictureView>},
      {"TfrxRichView", &Make<TfrxRichView>},
      {"TfrxGradientView", &Make<TfrxGradientView>},
      {"TfrxBarCodeView", &Make<TfrxBarCodeView>},
      {"TfrxCheckBoxView", &Make<TfrxCheckBoxView>},
      {"TfrxChartView", &Make<TfrxChartView>},
      {"TfrxChartSeries", &Make<TfrxChartSeries>},
      {"TfrxQuery", &Make<TfrxQuery>},
      {"TfrxQueryParam", &Make<TfrxQueryParam>},
      {"TfrxLabelControl", &Make<TfrxLabelControl>},
      {"TfrxEditControl", &Make<TfrxEditControl>},
      {"TfrxDateEditControl", &Make<TfrxDateEditControl>},
      {"TfrxButtonControl", &Make<TfrxButtonControl>},
      {"TfrxRadioButtonControl", &Make<TfrxRadioButtonControl>},
      {"TfrxCheckBoxControl", &Make<TfrxCheckBoxControl>},
      {"TfrxMemoControl", &Make<TfrxMemoControl>},
      {"TfrxComboBoxControl", &Make<TfrxComboBoxControl>},
      {"TfrxListBoxControl", &Make<TfrxListBoxControl>},
      {"TfrxPanelControl", &Make<TfrxPanelControl>},
      {"TfrxGroupBoxControl", &Make<TfrxGroupBoxControl>},
  };
  return table;
}

}  // namespace

// The name must match exactly, including case. "TfrxMemoView" yields a new empty memo with no
// parent, while "tfrxmemoview" or an unregistered name yields nullptr. The caller then decides
// what to do, for example keep the element as a TfrxUnknownComponent.
std::unique_ptr<TfrxComponent> CreateComponent(std::string_view class_name) {
  const auto& table = Table();
  auto it = table.find(class_name);
  return it == table.end() ? nullptr : it->second();
}

}  // namespace rs::engine
