#include "engine/prepare/band_engine.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include "engine/crosstab/cross_tab_cells.h"
#include "engine/crosstab/cross_tab_source.h"
#include "engine/data/dataset.h"
#include "engine/expr/expression_error.h"
#include "engine/expr/formatting.h"
#include "engine/expr/parser.h"
#include "engine/expr/text_template.h"
#include "engine/layout/word_wrap.h"
#include "engine/model/cross_view.h"
#include "engine/model/chart_view.h"
#include "engine/model/dialog_page.h"
#include "engine/model/memo_view.h"
#include "engine/model/query.h"
#include "engine/model/report.h"
#include "engine/model/subreport_view.h"
#include "engine/model/views.h"
#include "engine/prepare/band_split.h"
#include "engine/prepare/band_tree.h"
#include "engine/prepare/band_xml_cache.h"
#include "engine/prepare/chart_filler.h"
#include "engine/prepare/dialog_events.h"
#include "engine/prepare/memo_xml_cache.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/template/component_xml.h"
#include "platform/database_registry.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {

// Stops a run that was asked to end; caught at the top without recording an error.
struct Terminated {};

bool ContainsIgnoreCase(const std::string& haystack, const std::string& needle) {
  return UpperAscii(haystack).find(UpperAscii(needle)) != std::string::npos;
}

struct Aggregate {
  const ExprNode* call = nullptr;
  std::string expression_text;  // the memo expression that holds the call, for messages
  const TfrxDataBand* data_band = nullptr;
  const TfrxBand* owner = nullptr;  // the band that shows the total; it resets after printing
  bool count_only = false;
  int64_t count = 0;
  Value sum, min, max;
  void Reset() {
    count = 0;
    sum = min = max = Value();
  }
};

constexpr double kEpsilon = 1e-6;

struct QueryState {
  TfrxQuery* query = nullptr;
  DataSet dataset;
  // Without parameters the query gives the same rows every time: it runs once per preparation,
  // not once per pass (or per master record).
  bool fixed = false;
  explicit QueryState(TfrxQuery* q) : query(q), dataset(q->Name) {
    fixed = std::none_of(q->Children().begin(), q->Children().end(),
                         [](const auto& c) { return dynamic_cast<const TfrxQueryParam*>(c.get()) != nullptr; });
  }
};

class BandEngine final : public ExpressionContext {
 public:
  explicit BandEngine(TfrxReport& report) : report_(report), pascal_(IsPascalScript(report.ScriptLanguage)) {}

  bool Run() {
    try {
      CollectQueries();
      SetMemoryLimits();
      if (!RunDialogs()) return false;
      const bool two_pass = report_.EngineOptions.DoublePass || UsesTotalPages();
      if (two_pass) {
        final_pass_ = false;
        RunPass();
        total_pages_ = page_count_;
      }
      final_pass_ = true;
      RunPass();
      return true;
    } catch (const Terminated&) {
      report_.PreparedPages().Clear();
      return false;
    } catch (const ReportError& e) {
      report_.PreparedPages().Clear();
      report_.AddError(e.what());
    } catch (const std::bad_alloc&) {
      report_.PreparedPages().Clear();
      report_.AddError("out of memory while preparing the report");
    }
    return false;
  }

  // The prepared pages and each dataset's rows keep up to MaxMemSize in memory with the file
  // cache on, the rest in files in TempDir.
  void SetMemoryLimits() {
    const TfrxEngineOptions& options = report_.EngineOptions;
    const size_t megabyte = size_t{1} << 20;
    const size_t limit = options.UseFileCache ? static_cast<size_t>(std::max(options.MaxMemSize, 1)) * megabyte : 0;
    report_.PreparedPages().SetMemoryLimit(limit, options.TempDir);
    for (auto& [name, q] : queries_) q->dataset.SetMemoryLimit(limit, options.TempDir);
  }

  // ExpressionContext
  std::optional<Value> ResolveName(const std::vector<std::string>& parts, bool) override {
    if (parts.size() == 1) {
      const std::string upper = UpperAscii(parts[0]);
      if (upper == "PAGE#" || upper == "PAGE") return Value::Integer(page_count_ + pages_ahead_);
      if (upper == "TOTALPAGES#" || upper == "TOTALPAGES") return Value::Integer(total_pages_);
      if (upper == "LINE#" || upper == "LINE") return Value::Integer(line_);
      if (memo_value_ && upper == "VALUE") return *memo_value_;
      if (const TfrxVariable* v = report_.Variables.Find(parts[0])) return VariableValue(*v);
      return std::nullopt;
    }
    if (parts.size() == 2) {
      if (QueryState* q = FindQuery(parts[0])) {
        if (!q->dataset.Active()) OpenQueryState(*q);
        return q->dataset.FieldValue(parts[1]);
      }
      if (auto* control = dynamic_cast<TfrxDialogControl*>(report_.FindObject(parts[0])))
        return ControlValue(*control, parts[1]);
    }
    return std::nullopt;
  }

  std::optional<Value> AggregateValue(const ExprNode& call) override {
    if (call.aggregate_id < 0 || static_cast<size_t>(call.aggregate_id) >= aggregates_.size()) return std::nullopt;
    const Aggregate& a = aggregates_[call.aggregate_id];
    if (a.call != &call) return std::nullopt;
    if (call.function == "COUNT") return Value::Integer(a.count);
    if (call.function == "SUM") return a.sum.IsNull() ? Value::Integer(0) : a.sum;
    if (call.function == "AVG") return a.count == 0 ? Value::Integer(0) : Value::Float(a.sum.AsFloat() / static_cast<double>(a.count));
    if (call.function == "MIN") return a.min;
    return a.max;
  }

 private:
  // ---- set-up -------------------------------------------------------------------------------

  void CollectQueries() {
    ForEachDescendant(report_, [&](TfrxComponent& c) {
      if (auto* q = dynamic_cast<TfrxQuery*>(&c)) queries_.emplace(UpperAscii(q->Name), std::make_unique<QueryState>(q));
    });
  }

  // Whether any expression may ask for TotalPages#, which needs a first pass to count the pages:
  // memo texts and report variables (a memo may show a variable that uses it) are searched; a
  // false positive only costs the extra pass.
  bool UsesTotalPages() const {
    bool used = false;
    for (const auto& variable : report_.Variables.Items())
      used = used || ContainsIgnoreCase(variable.Value, "TotalPages");
    ForEachDescendant(report_, [&](const TfrxComponent& c) {
      if (auto* memo = dynamic_cast<const TfrxCustomMemoView*>(&c))
        used = used || ContainsIgnoreCase(memo->Text, "TotalPages") ||
               ContainsIgnoreCase(memo->Highlight.Condition, "TotalPages");
    });
    return used;
  }

  bool RunDialogs() {
    for (const auto& child : report_.Children()) {
      auto* dialog = dynamic_cast<TfrxDialogPage*>(child.get());
      if (!dialog || !dialog->Visible || dialog->Children().empty()) continue;
      RunDialogEvent(dialog->Name + ".OnActivate", dialog->OnActivate, report_, *this, pascal_);
      if (report_.GetDialogHandler()) report_.GetDialogHandler()(*dialog);
      if (report_.Terminated()) throw Terminated{};
      RunDialogEvent(dialog->Name + ".OnDeactivate", dialog->OnDeactivate, report_, *this, pascal_);
      if (dialog->ModalResult == TfrxModalResult::mrCancel) {
        report_.SetDialogCancelled();
        return false;
      }
    }
    return true;
  }

  QueryState* FindQuery(const std::string& name) {
    // Expressions name the same few datasets for every record: those names are kept as written.
    for (const auto& [written, q] : query_names_)
      if (written == name) return q;
    auto it = queries_.find(UpperAscii(name));
    QueryState* q = it == queries_.end() ? nullptr : it->second.get();
    if (q && query_names_.size() < 16) query_names_.emplace_back(name, q);
    return q;
  }

  db::Connection& ConnectionFor(const TfrxQuery& query) {
    const std::string name = query.ConnectionName.empty() ? report_.ReportOptions.ConnectionName : query.ConnectionName;
    if (name.empty()) throw ReportError("query " + query.Name + ": the report names no database connection");
    auto it = connections_.find(name);
    if (it != connections_.end()) return *it->second;
    try {
      auto connection = report_.Connections().Open(name);
      return *connections_.emplace(name, std::move(connection)).first->second;
    } catch (const db::DatabaseError& e) {
      throw ReportError("query " + query.Name + ": " + e.what());
    }
  }

  void OpenQueryState(QueryState& q) {
    if (++open_depth_ > 16) {
      --open_depth_;
      throw ReportError("query " + q.query->Name + ": its parameters refer back to itself");
    }
    struct Leave {
      int& d;
      ~Leave() { --d; }
    } leave{open_depth_};
    std::vector<QueryParameterValue> parameters;
    for (const auto& child : q.query->Children()) {
      auto* param = dynamic_cast<TfrxQueryParam*>(child.get());
      if (!param) continue;
      Value v;
      if (!param->Expression.empty()) {
        try {
          v = EvaluateText(param->Expression, *this, pascal_);
        } catch (const ReportError& e) {
          throw ReportError("query " + q.query->Name + ", parameter " + param->Name + ": " + e.what());
        }
      }
      parameters.push_back({param->Name, v});
    }
    OpenQuery(q.dataset, *q.query, ConnectionFor(*q.query), parameters);
  }

  Value VariableValue(const TfrxVariable& v) {
    if (++variable_depth_ > 32) {
      variable_depth_ = 0;
      throw ReportError("variable " + v.Name + " refers to itself");
    }
    struct Leave {
      int& d;
      ~Leave() {
        if (d > 0) --d;
      }
    } leave{variable_depth_};
    if (v.Value.find_first_not_of(" \t") == std::string::npos) return {};
    try {
      return EvaluateText(v.Value, *this, pascal_);
    } catch (const ExpressionError& e) {
      throw ReportError("variable " + v.Name + ": " + e.what());
    }
  }

  Value ControlValue(const TfrxDialogControl& control, const std::string& property) {
    const std::string p = UpperAscii(property);
    if (p == "CAPTION") return Value::Text(control.Caption);
    if (auto* edit = dynamic_cast<const TfrxEditControl*>(&control); edit && p == "TEXT") return Value::Text(edit->Text);
    if (auto* memo = dynamic_cast<const TfrxMemoControl*>(&control); memo && (p == "TEXT" || p == "LINES"))
      return Value::Text(memo->Lines);
    if (auto* date = dynamic_cast<const TfrxDateEditControl*>(&control); date && (p == "DATE" || p == "TEXT")) {
      if (date->Date.empty()) return Value::Date({std::floor(Now().days)});
      DateTime d;
      if (!ParseShortDate(date->Date, d)) throw ReportError(control.Name + ".Date: \"" + date->Date + "\" is not a date");
      return Value::Date(d);
    }
    if (auto* check = dynamic_cast<const TfrxCheckBoxControl*>(&control); check && p == "CHECKED")
      return Value::Boolean(check->Checked);
    if (auto* radio = dynamic_cast<const TfrxRadioButtonControl*>(&control); radio && p == "CHECKED")
      return Value::Boolean(radio->Checked);
    if (auto* combo = dynamic_cast<const TfrxComboBoxControl*>(&control)) {
      if (p == "ITEMINDEX") return Value::Integer(combo->ItemIndex);
      if (p == "TEXT") {
        const auto items = combo->ItemList();
        if (combo->ItemIndex >= 0 && static_cast<size_t>(combo->ItemIndex) < items.size())
          return Value::Text(items[combo->ItemIndex]);
        return Value::Text(combo->Text);
      }
    }
    if (auto* list = dynamic_cast<const TfrxListBoxControl*>(&control); list && p == "ITEMINDEX")
      return Value::Integer(list->ItemIndex);
    throw ReportError(control.Name + " has no value \"" + property + "\"");
  }

  // ---- passes and pages ---------------------------------------------------------------------

  void RunPass() {
    page_count_ = 0;
    report_.PreparedPages().Clear();
    for (auto& [name, q] : queries_)
      if (!q->fixed) q->dataset.Close();
    std::vector<TfrxReportPage*> pages;
    for (const auto& child : report_.Children()) {
      auto* page = dynamic_cast<TfrxReportPage*>(child.get());
      if (page && page->Visible && !IsSubreportPage(*page)) pages.push_back(page);
    }
    for (size_t i = 0; i < pages.size(); ++i) {
      const bool continues = i > 0 && pages[i]->PrintOnPreviousPage;
      const bool continued = i + 1 < pages.size() && pages[i + 1]->PrintOnPreviousPage;
      RunPage(*pages[i], continues, continued);
    }
  }

  // With PrintOnPreviousPage a report page goes on below the last band of the page before it,
  // on that page, instead of starting a new one; the page footer there is the later page's.
  void RunPage(TfrxReportPage& page, bool continues, bool continued) {
    template_page_ = &page;
    layout_ = BuildPageLayout(page);
    outline_depths_.clear();
    aggregates_.clear();
    compiled_.clear();
    PrepareAggregates(page);
    columns_ = std::max(page.Columns, 1);
    column_width_ = page.ColumnWidth > 0 ? page.ColumnWidth * kUnitsPerMm : page.PrintableWidth() / columns_;
    if (continues) {
      first_page_of_template_ = false;
      bottom_ = BottomOfContent();
      column_ = 0;
      column_header_top_ = columns_top_ = y_;
    } else {
      first_page_of_template_ = true;
      StartPage();
    }
    if (layout_.title && (continues || !page.TitleBeforeHeader)) ShowBand(*layout_.title);
    for (auto& master : layout_.masters) RunData(*master);
    if (layout_.summary) ShowBand(*layout_.summary);
    if (!continued) EndPage(true);
  }

  double BottomOfContent() const {
    double bottom = template_page_->PrintableBottom();
    if (layout_.page_footer) bottom -= layout_.page_footer->Height;
    if (layout_.column_footer) bottom -= layout_.column_footer->Height;
    return bottom;
  }

  void StartPage() {
    ++page_count_;
    page_ = std::make_unique<TfrxReportPage>();
    page_xml_.clear();
    const TfrxReportPage& t = *template_page_;
    page_->Name = t.Name;
    page_->PaperWidth = t.PaperWidth;
    page_->PaperHeight = t.PaperHeight;
    page_->LeftMargin = t.LeftMargin;
    page_->TopMargin = t.TopMargin;
    page_->RightMargin = t.RightMargin;
    page_->BottomMargin = t.BottomMargin;
    page_->Orientation = t.Orientation;
    page_->MirrorMargins = t.MirrorMargins;
    page_->UpdateSize();
    y_ = t.PrintableTop();
    bottom_ = BottomOfContent();
    const bool first = first_page_of_template_;
    // A page footer left out of the first page leaves its room to the data there.
    if (first && layout_.page_footer && !layout_.page_footer->PrintOnFirstPage) bottom_ += layout_.page_footer->Height;
    first_page_of_template_ = false;
    on_first_page_ = first;
    if (first && layout_.title && template_page_->TitleBeforeHeader) ShowBand(*layout_.title);
    if (layout_.page_header && (!first || layout_.page_header->PrintOnFirstPage)) ShowBand(*layout_.page_header);
    column_ = 0;
    column_header_top_ = y_;
    if (layout_.column_header) ShowBand(*layout_.column_header);
    content_top_ = columns_top_ = y_;
    for (const auto& band : reprint_on_new_page_) ShowBand(*band);
    empty_top_ = y_;
    TakeOverAhead();
  }

  // Multi-column pages: the data and everything around it run down one column after the other;
  // report title, page header and footer and overlay span the page.
  bool ColumnPlaced(BandKind kind) const {
    return columns_ > 1 && kind != BandKind::ReportTitle && kind != BandKind::PageHeader &&
           kind != BandKind::PageFooter && kind != BandKind::Overlay;
  }

  void NextColumn() {
    SettleKept();
    if (layout_.column_footer) ShowBandAt(*layout_.column_footer, y_);
    ++column_;
    y_ = layout_.column_header ? column_header_top_ : columns_top_;
    if (layout_.column_header) ShowBand(*layout_.column_header);
    y_ = std::max(y_, columns_top_);
    for (const auto& band : reprint_on_new_page_) ShowBand(*band);
    TakeOverAhead();
  }

  void EndPage(bool last) {
    if (layout_.column_footer) ShowBandAt(*layout_.column_footer, y_);
    if (layout_.page_footer) {
      const TfrxPageFooter& f = *layout_.page_footer;
      if ((!last || f.PrintOnLastPage) && (!on_first_page_ || f.PrintOnFirstPage))
        ShowBandAt(f, template_page_->PrintableBottom() - f.Height);
      else
        ResetAggregatesOf(f);  // a footer left out still ends its page's totals
    }
    if (layout_.overlay) ShowBandAt(*layout_.overlay, template_page_->PrintableTop() + layout_.overlay->Top);
    if (final_pass_) report_.PreparedPages().AddSerializedPage(PageXml());
    page_.reset();
    page_xml_.clear();
  }

  // The page's element around its printed bands, made in a string of its exact size: the page is
  // copied once, and the store keeps it without shrinking it again.
  std::string PageXml() const {
    if (page_xml_.empty()) {
      std::string xml;
      AppendComponentXml(xml, *page_);
      return xml;
    }
    std::string start, end;
    AppendComponentXmlStart(start, *page_);
    AppendComponentXmlEnd(end, *page_);
    std::string xml;
    xml.reserve(start.size() + page_xml_.size() + end.size());
    xml += start;
    xml += page_xml_;
    xml += end;
    return xml;
  }

  void NewPage() {
    SettleKept();
    EndPage(false);
    StartPage();
  }

  // ---- data bands ---------------------------------------------------------------------------

  // Opens the band's dataset for the current master record (a detail opens anew for each master
  // record, with the master's values); whether it has rows.
  bool OpenRows(const TfrxDataBand& band) {
    if (band.DataSet.empty()) return band.RowCount > 0;
    QueryState* q = FindQuery(band.DataSet);
    if (!q) throw ReportError("band " + band.Name + ": there is no dataset named " + band.DataSet);
    if (!q->fixed || !q->dataset.Active()) OpenQueryState(*q);
    return q->dataset.HasRow(0);
  }

  // Whether the band has a row `row`. A dataset fetches its rows as this walks them, so the
  // number of rows is known only at the end.
  static bool HasRow(const TfrxDataBand& band, const DataSet* ds, size_t row) {
    return ds ? ds->HasRow(row) : row < static_cast<size_t>(std::max(band.RowCount, 0));
  }

  // A master record whose details are all empty is left out unless PrintIfDetailEmpty says
  // otherwise; the details opened for the question stay open for printing.
  bool OpenDetailsOf(DataNode& node, bool& opened) {
    opened = !node.band->PrintIfDetailEmpty && !node.details.empty();
    if (!opened) return true;
    bool any = false;
    for (auto& detail : node.details) any = OpenRows(*detail->band) || any;
    return any;
  }

  void RunData(DataNode& node, bool opened = false) {
    TfrxDataBand& band = *node.band;
    if (!opened && !OpenRows(band)) return;
    DataSet* ds = band.DataSet.empty() ? nullptr : &FindQuery(band.DataSet)->dataset;
    if (!HasRow(band, ds, 0)) return;
    const int saved_line = line_;
    if (node.header) {
      ShowBand(*node.header);
      if (node.header->ReprintOnNewPage) reprint_on_new_page_.push_back(node.header);
    }
    const size_t levels = node.groups.size();
    std::vector<char> group_open(levels, 0);
    std::vector<Value> group_values(levels);
    int printed = 0;
    int printed_before_group = 0;  // Line# counts from 1 again in each group
    for (size_t row = 0; HasRow(band, ds, row); ++row) {
      if (report_.Terminated()) throw Terminated{};
      if (ds) ds->SetRecNo(row);
      line_ = printed - printed_before_group + 1;
      for (size_t g = 0; g < levels; ++g) group_values[g] = GroupValue(*node.groups[g]);
      bool details_open = false;
      if (OpenDetailsOf(node, details_open)) {
        // Groups open at the first printed record and again after they closed.
        for (size_t g = 0; g < levels; ++g) {
          if (group_open[g]) continue;
          printed_before_group = printed;
          line_ = 1;
          OpenGroup(*node.groups[g], printed == 0), group_open[g] = 1;
        }
        // The first record stays where its headers are; later ones may start a new page.
        if (band.StartNewPage && printed > 0 && y_ > empty_top_ + kEpsilon) NewPage();
        ++printed;
        if (band.KeepTogether) BeginKeep();
        // Totals of page and column footers count the record once its band has its place: a
        // band that moves to the next page belongs to that page's total, not to the one before.
        Accumulate(band, false);
        ShowBand(band);
        Accumulate(band, true);
        for (auto& detail : node.details) RunData(*detail, details_open);
        if (band.KeepTogether) EndKeep();
      }
      // Which groups end after this record: look one record ahead.
      size_t close_from = levels;
      if (!HasRow(band, ds, row + 1)) {
        close_from = 0;
      } else if (levels > 0) {
        if (ds) ds->SetRecNo(row + 1);
        for (size_t g = 0; g < levels; ++g) {
          if (!(GroupValue(*node.groups[g]) == group_values[g])) {
            close_from = g;
            break;
          }
        }
        if (ds) ds->SetRecNo(row);
      }
      for (size_t g = levels; g-- > close_from;) {
        if (group_open[g]) CloseGroup(node, g);
        group_open[g] = 0;
      }
    }
    // A footer that moves to a new page still has its header repeated above it: the header
    // stops repeating once the footer is placed.
    if (node.footer) ShowBand(*node.footer);
    if (node.header) Unrepeat(node.header);
    line_ = saved_line;
  }

  // The first group of a data run opens where the run is; a later one may start a new page.
  void OpenGroup(TfrxGroupHeader& gh, bool first) {
    if (gh.StartNewPage && !first && y_ > empty_top_ + kEpsilon) NewPage();
    if (gh.KeepTogether) BeginKeep();
    ShowBand(gh);
    if (gh.ReprintOnNewPage) reprint_on_new_page_.push_back(&gh);
  }

  void CloseGroup(DataNode& node, size_t g) {
    if (node.group_footers[g]) ShowBand(*node.group_footers[g]);
    Unrepeat(node.groups[g]);
    if (node.groups[g]->KeepTogether) EndKeep();
  }

  Value GroupValue(const TfrxGroupHeader& gh) {
    if (gh.Condition.empty()) return {};
    try {
      return EvaluateText(gh.Condition, *this, pascal_);
    } catch (const ReportError& e) {
      throw ReportError("group " + gh.Name + ", condition: " + e.what());
    }
  }

  void Unrepeat(const TfrxBand* band) {
    reprint_on_new_page_.erase(std::remove(reprint_on_new_page_.begin(), reprint_on_new_page_.end(), band),
                               reprint_on_new_page_.end());
  }

  // ---- aggregates ---------------------------------------------------------------------------

  void PrepareAggregates(TfrxReportPage& page) {
    const TfrxDataBand* first_master = layout_.masters.empty() ? nullptr : layout_.masters.front()->band;
    std::map<const TfrxBand*, const TfrxDataBand*> default_band;
    std::function<void(DataNode&)> visit = [&](DataNode& node) {
      for (auto* f : node.group_footers)
        if (f) default_band[f] = node.band;
      if (node.footer) default_band[node.footer] = node.band;
      default_band[node.band] = node.band;
      for (auto& d : node.details) visit(*d);
    };
    for (auto& m : layout_.masters) visit(*m);

    for (const auto& child : page.Children()) {
      auto* band = dynamic_cast<TfrxBand*>(child.get());
      if (!band) continue;
      ForEachDescendant(*band, [&](TfrxComponent& c) {
        auto* memo = dynamic_cast<TfrxCustomMemoView*>(&c);
        if (!memo || !memo->AllowExpressions) return;
        CompiledText& compiled = Compile(*memo);
        for (TextSegment& segment : compiled.segments) {
          if (!segment.tree) continue;
          FindAggregates(*segment.tree, [&](ExprNode& call) {
            Aggregate a;
            a.call = &call;
            a.expression_text = segment.expression;
            a.owner = band;
            auto it = default_band.find(band);
            a.data_band = it != default_band.end() ? it->second : first_master;
            const ExprNode* band_arg = nullptr;
            if (call.function == "COUNT" && call.args.size() == 1) {
              band_arg = call.args[0].get();
              a.count_only = true;
            } else if (call.args.size() >= 2) {
              band_arg = call.args[1].get();
            } else if (call.args.empty() && call.function == "COUNT") {
              a.count_only = true;
            }
            if (band_arg) {
              auto* named = band_arg->kind == ExprNode::Kind::Name && band_arg->parts.size() == 1
                                ? dynamic_cast<TfrxDataBand*>(page.FindObject(band_arg->parts[0]))
                                : nullptr;
              if (!named)
                throw ExpressionError(segment.expression, band_arg->position, call.function + ": the data band name is expected here");
              a.data_band = named;
            }
            if (!a.count_only && call.args.empty())
              throw ExpressionError(segment.expression, call.position, call.function + " needs the expression to total");
            if (!a.data_band) throw ExpressionError(segment.expression, call.position, call.function + ": the page has no data band to total");
            call.aggregate_id = static_cast<int>(aggregates_.size());
            aggregates_.push_back(std::move(a));
          });
        }
      });
    }
  }

  static void FindAggregates(ExprNode& node, const std::function<void(ExprNode&)>& f) {
    if (node.kind == ExprNode::Kind::Call && IsAggregateFunction(node.function)) {
      f(node);
      return;  // the arguments of a total are evaluated per record, not searched again
    }
    for (auto& arg : node.args) FindAggregates(*arg, f);
  }

  static bool ShownOnPage(const Aggregate& a) {
    const BandKind kind = a.owner->Kind();
    return kind == BandKind::PageFooter || kind == BandKind::ColumnFooter;
  }

  // Adds the current record to the totals over `band`: those shown in page and column footers
  // (page_totals) or all the others.
  void Accumulate(const TfrxDataBand& band, bool page_totals) {
    for (Aggregate& a : aggregates_) {
      if (a.data_band != &band || ShownOnPage(a) != page_totals) continue;
      if (a.count_only) {
        ++a.count;
        continue;
      }
      Value v;
      try {
        v = Evaluate(*a.call->args[0], *this, a.expression_text);
      } catch (const ReportError& e) {
        throw ReportError("band " + a.owner->Name + ": " + e.what());
      }
      if (v.IsNull()) continue;  // totals skip empty values, as SQL does
      ++a.count;
      if (a.call->function == "SUM" || a.call->function == "AVG") {
        a.sum = a.sum.IsNull() ? v : Add(a.sum, v);
      } else {
        if (a.min.IsNull() || Less(v, a.min)) a.min = v;
        if (a.max.IsNull() || Less(a.max, v)) a.max = v;
      }
    }
  }

  static Value Add(const Value& a, const Value& b) {
    if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer) {
      int64_t r;
      if (!__builtin_add_overflow(a.AsInteger(), b.AsInteger(), &r)) return Value::Integer(r);
    }
    const bool exact = (a.kind() == Value::Kind::Decimal || a.kind() == Value::Kind::Integer) &&
                       (b.kind() == Value::Kind::Decimal || b.kind() == Value::Kind::Integer);
    if (exact) {
      int64_t r;
      if (!__builtin_add_overflow(a.AsDecimal().units, b.AsDecimal().units, &r)) return Value::FromDecimal({r});
    }
    return Value::Float(a.AsFloat() + b.AsFloat());
  }

  static bool Less(const Value& a, const Value& b) {
    if (a.IsText() && b.IsText()) return a.Bytes() < b.Bytes();
    return a.AsFloat() < b.AsFloat();
  }

  void ResetAggregatesOf(const TfrxBand& owner) {
    const BandKind k = owner.Kind();
    if (k != BandKind::GroupFooter && k != BandKind::Footer && k != BandKind::PageFooter && k != BandKind::ColumnFooter)
      return;
    for (Aggregate& a : aggregates_)
      if (a.owner == &owner) a.Reset();
  }

  // ---- printing one band --------------------------------------------------------------------

  CompiledText& Compile(TfrxCustomMemoView& memo) {
    auto it = compiled_.find(&memo);
    if (it != compiled_.end()) return it->second;
    try {
      return compiled_.emplace(&memo, CompileText(memo.Text, memo.ExpressionDelimiters, pascal_)).first->second;
    } catch (const ReportError& e) {
      throw ReportError(memo.Name + ": " + e.what());
    }
  }

  static bool IsPageBand(BandKind kind) {
    return kind == BandKind::PageHeader || kind == BandKind::PageFooter || kind == BandKind::ColumnHeader ||
           kind == BandKind::ColumnFooter || kind == BandKind::Overlay;
  }

  const TfrxBand* ChildOf(const TfrxBand& band) const {
    if (band.Child.empty()) return nullptr;
    auto* child = dynamic_cast<const TfrxBand*>(template_page_->FindObject(band.Child));
    return child && child != &band && child->Kind() == BandKind::Child ? child : nullptr;
  }

  void ShowBand(const TfrxBand& band) {
    if (!band.Visible) return;
    const BandKind kind = band.Kind();
    const bool page_band = IsPageBand(kind);
    // Group headers and data bands decide on their new page where they open (OpenGroup, RunData).
    const bool decided_elsewhere = kind == BandKind::GroupHeader || kind == BandKind::MasterData ||
                                   kind == BandKind::DetailData;
    if (!page_band && !decided_elsewhere && band.StartNewPage && y_ > empty_top_ + kEpsilon) NewPage();
    const TfrxBand* child = ChildOf(band);
    const bool keep_child = child && band.KeepChild && !page_band;
    if (keep_child) BeginKeep();
    PrintedBand out = Instantiate(band);
    if (page_band) {
      Place(std::move(out), band, y_);
      if (kind == BandKind::PageHeader || kind == BandKind::ColumnHeader) y_ += last_height_;
    } else if (HasCrossTab(band)) {
      FlowCrossTabs(std::move(out), band);
    } else if (Keeping()) {
      Keep(std::move(out), band);
    } else {
      Flow(std::move(out), band, true);
    }
    ResetAggregatesOf(band);
    if (child) {
      if (++child_depth_ < 16) ShowBand(*child);
      --child_depth_;
    }
    if (keep_child) EndKeep();
  }

  void ShowBandAt(const TfrxBand& band, double top) {
    if (!band.Visible) return;
    Place(Instantiate(band), band, top);
    ResetAggregatesOf(band);
  }

  // Whether a band at `from_y` that does not fit can go to another column or page: not when it
  // already stands at the top of an empty one.
  bool CanAdvance(BandKind kind, double from_y) const {
    return (ColumnPlaced(kind) && column_ + 1 < columns_ && from_y > columns_top_ + kEpsilon) ||
           from_y > empty_top_ + kEpsilon;
  }

  // Goes on in the next column, or on the next page after the last column.
  void Advance(BandKind kind) {
    if (ColumnPlaced(kind) && column_ + 1 < columns_ && y_ > columns_top_ + kEpsilon)
      NextColumn();
    else
      NewPage();
  }

  // Places a band at the current position; one that does not fit goes to the next column or page
  // (printed again there when it may be: page numbers and page totals changed), or is cut across
  // them when it allows splitting.
  void Flow(PrintedBand out, const TfrxBand& band, bool print_again) {
    const BandKind kind = band.Kind();
    if (y_ + out.Height() > bottom_ + kEpsilon) {
      if (Splits(band) && !out.views.empty()) return FlowSplit(std::move(out), band);
      if (CanAdvance(kind, y_)) {
        Advance(kind);
        if (print_again) out = Instantiate(band);
      }
    }
    Place(std::move(out), band, y_);
    y_ += last_height_;
  }

  void FlowSplit(PrintedBand out, const TfrxBand& band) {
    while (y_ + out.Height() > bottom_ + kEpsilon) {
      const double room = HasSubreport(band) ? CutBetweenViews(out, bottom_ - y_) : bottom_ - y_;
      if (std::optional<PrintedBand> first = SplitBand(out, room, report_.Measurer())) {
        Place(std::move(*first), band, y_);
        y_ += last_height_;
      } else if (!CanAdvance(band.Kind(), y_)) {
        break;  // not even a line of it fits on an empty page: it prints whole, past the bottom
      }
      Advance(band.Kind());
    }
    Place(std::move(out), band, y_);
    y_ += last_height_;
  }

  // ---- cross-tabs ----------------------------------------------------------------------------
  // A band with cross-tabs prints its other views as usual and the first tile of each cross-tab
  // at the cross-tab's place, the band growing to hold it; the tiles that do not fit (rows below,
  // columns beside) follow on the next pages, each in a copy of the band.

  bool HasCrossTab(const TfrxBand& band) {
    auto [it, added] = has_cross_tab_.try_emplace(&band, false);
    if (added)
      for (const auto& child : band.Children())
        if (auto* cross = dynamic_cast<const TfrxCustomCrossView*>(child.get()); cross && cross->Visible) it->second = true;
    return it->second;
  }

  struct CrossPrint {
    const TfrxCustomCrossView* view;
    CrossTabGrid grid;
    std::vector<CrossTabTile> tiles;
  };

  CrossPrint BuildCrossTab(const TfrxCustomCrossView& view) {
    try {
      DataSet* dataset = nullptr;
      if (!view.DataSet.empty()) {
        QueryState* q = FindQuery(view.DataSet);
        if (!q) throw ReportError("there is no dataset named \"" + view.DataSet + "\"");
        // Opened anew each time when its parameters may have changed (a master's record), as data bands do.
        if (!q->fixed || !q->dataset.Active()) OpenQueryState(*q);
        dataset = &q->dataset;
      } else if (!view.ItemsAreExpressions()) {
        throw ReportError("a DB cross-tab needs a DataSet");
      }
      const CrossTabMatrix matrix = FillCrossTab(view, dataset, *this, pascal_);
      std::vector<std::string> row_titles = TfrxCustomCrossView::Lines(view.RowTitles);
      if (row_titles.empty() && !view.ItemsAreExpressions()) row_titles = TfrxCustomCrossView::Lines(view.RowItems);
      std::vector<std::string> cell_titles = TfrxCustomCrossView::Lines(view.CellTitles);
      if (cell_titles.empty()) cell_titles = TfrxCustomCrossView::Lines(view.CellItems);
      return {&view, LayOutCrossTab(matrix, view, row_titles, cell_titles, report_.Measurer()), {}};
    } catch (const ReportError& e) {
      throw ReportError(view.Name + ": " + e.what());
    }
  }

  void AddCrossTile(PrintedBand& out, const TfrxBand& band, const CrossPrint& c, const CrossTabTile& tile, double top) {
    out.band->Height = std::max(out.band->Height, top + TileHeight(c.grid, tile));
    const bool as_object = Splits(band) || capture_;
    if (!final_pass_ && !as_object) return;
    for (auto& memo : CrossTileMemos(*c.view, c.grid, tile, c.view->Left, top)) {
      if (as_object)
        out.views.push_back(std::move(memo));
      else
        AppendComponentXml(out.views_xml, *memo);
    }
  }

  void FlowCrossTabs(PrintedBand out, const TfrxBand& band) {
    SettleKept();  // a block kept together ends at a cross-tab: its tiles are placed at once
    std::vector<CrossPrint> crosses;
    for (const auto& child : band.Children())
      if (auto* view = dynamic_cast<const TfrxCustomCrossView*>(child.get()); view && view->Visible)
        crosses.push_back(BuildCrossTab(*view));
    // The headers and a first row must fit where the band starts; else it starts on the next page.
    double need = out.Height();
    for (const CrossPrint& c : crosses) {
      double header = 0;
      for (size_t i = 0; i <= c.grid.header_rows && i < c.grid.Rows(); ++i) header += c.grid.heights[i];
      need = std::max(need, c.view->Top + header);
    }
    if (y_ + need > bottom_ + kEpsilon && CanAdvance(band.Kind(), y_)) {
      Advance(band.Kind());
      out = Instantiate(band);
    }
    const double page_room = bottom_ - content_top_;
    for (CrossPrint& c : crosses) {
      // Inside a subreport there is no page to continue on: the cross-tab prints whole.
      const double width = capture_ ? kNoBottom : template_page_->PrintableWidth() - band.Left - c.view->Left;
      c.tiles = TileCrossTab(c.grid, width, bottom_ - y_ - c.view->Top, page_room, c.view->RepeatHeaders);
      AddCrossTile(out, band, c, c.tiles.front(), c.view->Top);
    }
    Flow(std::move(out), band, false);
    for (const CrossPrint& c : crosses) {
      for (size_t i = 1; i < c.tiles.size(); ++i) {
        NewPage();
        PrintedBand part;
        part.band.reset(static_cast<TfrxBand*>(BandPrototype(band).Clone().release()));
        part.band->Height = 0;
        AddCrossTile(part, band, c, c.tiles[i], 0);
        Flow(std::move(part), band, false);
      }
    }
  }

  // ---- subreports ------------------------------------------------------------------------------
  // A subreport prints its page with the engine's own band logic, but captured: its bands are
  // collected with their tops instead of going onto a page, on a page with no bottom (no page or
  // column breaks). Its views then join the band that holds the subreport, moved to the
  // subreport's place; that band grows with them and is cut across pages like a band that allows
  // splitting. The datasets stay shared, so the subreport's expressions see the current record of
  // the parent's datasets, and queries with parameters open anew for each parent record.

  struct CapturedBand {
    PrintedBand printed;
    double top;
  };

  bool IsSubreportPage(const TfrxReportPage& page) {
    bool named = false;
    ForEachDescendant(report_, [&](const TfrxComponent& c) {
      if (auto* sub = dynamic_cast<const TfrxSubreport*>(&c); sub && !sub->Page.empty() && sub->Page == page.Name)
        named = true;
    });
    return named;
  }

  bool HasSubreport(const TfrxBand& band) { return TemplateOf(band).has_subreport; }

  // Bands whose views are kept as objects and that may be cut across pages.
  bool Splits(const TfrxBand& band) { return band.AllowSplit || HasSubreport(band); }

  // A subreport's lines (rows of views) move to the next page whole: the cut goes above the
  // highest view it would cross, unless that leaves nothing on this page.
  static double CutBetweenViews(const PrintedBand& out, double room) {
    double cut = room;
    for (bool moved = true; moved;) {
      moved = false;
      for (const auto& view : out.views) {
        if (view->Top < cut - kEpsilon && view->Top + view->Height > cut + kEpsilon && view->Top > kEpsilon) {
          cut = view->Top;
          moved = true;
        }
      }
    }
    return cut > kEpsilon ? cut : room;
  }

  void Capture(PrintedBand printed, const TfrxBand& source, double top) {
    printed.band->Left = source.Left;
    printed.band->Top = top;
    last_height_ = printed.band->Height;
    capture_->push_back({std::move(printed), top});
  }

  // Prints the subreport's page into `out` at the subreport's place, `shift` lower; returns the
  // bottom of what it printed (at least the subreport's own bottom).
  double PrintSubreport(const TfrxSubreport& subreport, PrintedBand& out, double shift) {
    auto* page = dynamic_cast<TfrxReportPage*>(subreport.Page.empty() ? nullptr : report_.FindObject(subreport.Page));
    if (!page || page->Parent() != &report_) throw ReportError("there is no report page named \"" + subreport.Page + "\"");
    if (page == template_page_ || std::find(pages_below_.begin(), pages_below_.end(), page) != pages_below_.end())
      throw ReportError("page " + page->Name + " would print itself through its subreports");
    if (subreport_depth_ >= kMaxSubreportDepth) throw ReportError("subreports nest more than 8 deep");
    std::vector<CapturedBand> captured;
    const double height = RunCaptured(*page, captured);
    const double left = subreport.Left, top = subreport.Top + shift;
    for (CapturedBand& c : captured) {
      for (auto& view : c.printed.views) {
        view->Left += left + c.printed.band->Left;
        view->Top += top + c.top;
        out.views.push_back(std::move(view));
      }
    }
    return std::max(subreport.Top + shift + subreport.Height, top + height);
  }

  // Runs a page's title, data and summary into `captured`; returns the height they took. The
  // engine's page state is set aside meanwhile and restored after.
  double RunCaptured(TfrxReportPage& page, std::vector<CapturedBand>& captured) {
    struct Saved {
      const TfrxReportPage* template_page;
      PageLayout layout;
      std::vector<Aggregate> aggregates;
      std::vector<const TfrxBand*> reprint;
      KeepBlock keep;
      int keep_depth, columns, column;
      double y, bottom, empty_top, content_top, columns_top, column_header_top, last_height;
      std::vector<CapturedBand>* capture;
    } saved{template_page_, std::move(layout_), std::move(aggregates_), std::move(reprint_on_new_page_),
            std::exchange(keep_, KeepBlock{}), keep_depth_, columns_, column_, y_, bottom_, empty_top_,
            content_top_, columns_top_, column_header_top_, last_height_, capture_};
    auto restore = [&] {
      template_page_ = saved.template_page;
      layout_ = std::move(saved.layout);
      aggregates_ = std::move(saved.aggregates);
      reprint_on_new_page_ = std::move(saved.reprint);
      keep_ = std::move(saved.keep);
      keep_depth_ = saved.keep_depth, columns_ = saved.columns, column_ = saved.column;
      y_ = saved.y, bottom_ = saved.bottom, empty_top_ = saved.empty_top, content_top_ = saved.content_top;
      columns_top_ = saved.columns_top, column_header_top_ = saved.column_header_top, last_height_ = saved.last_height;
      capture_ = saved.capture;
      pages_below_.pop_back();
      --subreport_depth_;
    };
    ++subreport_depth_;
    pages_below_.push_back(saved.template_page);
    try {
      template_page_ = &page;
      layout_ = BuildPageLayout(page);
      aggregates_.clear();
      reprint_on_new_page_.clear();
      keep_depth_ = 0;
      columns_ = 1, column_ = 0;
      y_ = empty_top_ = content_top_ = columns_top_ = column_header_top_ = 0;
      bottom_ = kNoBottom;
      empty_top_ = kNoBottom;  // never "past the top of an empty page": no page breaks
      capture_ = &captured;
      PrepareAggregates(page);
      if (layout_.title) ShowBand(*layout_.title);
      for (auto& master : layout_.masters) RunData(*master);
      if (layout_.summary) ShowBand(*layout_.summary);
      SettleKept();
    } catch (...) {
      restore();
      throw;
    }
    const double height = y_;
    restore();
    return height;
  }

  // ---- keeping bands together ---------------------------------------------------------------
  // A kept block (a group with KeepTogether, a data band with KeepTogether and its details, a
  // band with KeepChild and its child) prints as usual, but its bands wait instead of going onto
  // the page. When the block ends and it all fitted, they are placed where they were printed.
  // When it does not fit and did not start at the top of an empty page (or column), printing goes
  // on past the bottom: a block that ends within the height of an empty page then moves whole to
  // the next one; once it is taller than that, moving would not help, and its bands flow from
  // where it started, breaking pages as usual. Blocks inside a block are part of it.

  struct KeptBand {
    PrintedBand printed;
    const TfrxBand* source;
    double top;
  };

  struct KeepBlock {
    bool active = false;
    int depth = 0;            // keep_depth_ of the band that opened the block
    double top = 0;
    bool overflow = false;    // printed past the bottom: the block has to move or flow
    size_t reprints = 0;      // reprint_on_new_page_ entries from before the block
    std::vector<KeptBand> bands;
  };

  bool Keeping() const { return keep_.active; }

  void BeginKeep() {
    ++keep_depth_;
    if (keep_.active) return;
    keep_ = KeepBlock{};
    keep_.active = true;
    keep_.depth = keep_depth_;
    keep_.top = y_;
    keep_.reprints = reprint_on_new_page_.size();
  }

  void EndKeep() {
    if (keep_.active && keep_.depth == keep_depth_) {
      if (keep_.overflow)
        MoveKept();
      else
        SettleKept();
    }
    --keep_depth_;
  }

  void Keep(PrintedBand out, const TfrxBand& band) {
    double height = out.Height();
    if (!keep_.overflow && y_ + height > bottom_ + kEpsilon) {
      if (!CanAdvance(band.Kind(), keep_.top)) {
        SettleKept();  // the block began on an empty page: moving it would not help
        return Flow(std::move(out), band, true);
      }
      keep_.overflow = true;
      // Whether the block moves or flows, this band and the rest of the block land in the next
      // column or page: they print with that one's page number and count in its totals.
      LookAhead(band.Kind());
      out = Instantiate(band);
      height = out.Height();
    }
    if (keep_.overflow && y_ + height - keep_.top > bottom_ - AreaTop() + kEpsilon) {
      FlowKept();
      return Flow(std::move(out), band, true);
    }
    keep_.bands.push_back({std::move(out), &band, y_});
    y_ += height;
  }

  double AreaTop() const { return columns_ > 1 ? columns_top_ : content_top_; }

  // Printing ahead: bands of a kept block that ran past the bottom are printed for the column or
  // page that comes next. The totals that end with this column or page are set aside meanwhile
  // (they count what stays here); what is printed ahead starts from empty totals, which the next
  // column or page takes over once it has begun.
  void LookAhead(BandKind kind) {
    const bool next_page = !(ColumnPlaced(kind) && column_ + 1 < columns_);
    pages_ahead_ = next_page ? 1 : 0;
    set_aside_.clear();
    for (size_t i = 0; i < aggregates_.size(); ++i) {
      Aggregate& a = aggregates_[i];
      if (!ShownOnPage(a) || (a.owner->Kind() == BandKind::PageFooter && !next_page)) continue;
      set_aside_.push_back({i, a});
      a.Reset();
    }
  }

  // Before the kept bands are placed: the totals set aside are back for the footers that end this
  // column or page; what was printed ahead waits for the next one to begin (TakeOverAhead).
  void EndLookAhead() {
    pages_ahead_ = 0;
    carried_.clear();
    for (auto& [index, held] : set_aside_) {
      carried_.push_back({index, aggregates_[index]});
      aggregates_[index] = std::move(held);
    }
    set_aside_.clear();
  }

  void TakeOverAhead() {
    for (auto& [index, ahead] : carried_) aggregates_[index] = std::move(ahead);
    carried_.clear();
  }

  // Ends the block: its waiting bands are placed where they were printed, or flow from the
  // block's top when it ran past the bottom. Called before any column or page break.
  void SettleKept() {
    if (!keep_.active) return;
    if (keep_.overflow) return FlowKept();
    KeepBlock block = std::exchange(keep_, KeepBlock{});
    for (KeptBand& kept : block.bands) Place(std::move(kept.printed), *kept.source, kept.top);
  }

  void FlowKept() {
    KeepBlock block = std::exchange(keep_, KeepBlock{});
    EndLookAhead();
    y_ = block.top;
    for (KeptBand& kept : block.bands) Flow(std::move(kept.printed), *kept.source, false);
  }

  void MoveKept() {
    KeepBlock block = std::exchange(keep_, KeepBlock{});
    EndLookAhead();
    if (block.bands.empty()) return;
    y_ = block.top;
    // Headers that repeat on new pages and were opened inside the block move with it; the new
    // page must not print them a second time.
    const size_t before = std::min(block.reprints, reprint_on_new_page_.size());
    std::vector<const TfrxBand*> opened(reprint_on_new_page_.begin() + before, reprint_on_new_page_.end());
    reprint_on_new_page_.resize(before);
    Advance(block.bands.front().source->Kind());
    reprint_on_new_page_.insert(reprint_on_new_page_.end(), opened.begin(), opened.end());
    for (KeptBand& kept : block.bands) Flow(std::move(kept.printed), *kept.source, false);
  }

  // ---- placing printed bands ----------------------------------------------------------------

  // An entry nests under the last entry of a band that contains its band (a group header's entry
  // holds the entries of its data bands, a master's those of its details); an entry at the same
  // depth or above closes the entries it would be nested in.
  void AddOutlineEntry(std::string text, int depth, double top) {
    while (!outline_depths_.empty() && outline_depths_.back() >= depth) outline_depths_.pop_back();
    const int level = static_cast<int>(outline_depths_.size());
    outline_depths_.push_back(depth);
    report_.PreparedPages().Outline.push_back({std::move(text), page_count_ - 1, top, level});
  }

  void Place(PrintedBand printed, const TfrxBand& source, double top) {
    if (capture_) return Capture(std::move(printed), source, top);
    TfrxBand& out = *printed.band;
    out.Left = template_page_->PrintableLeft() + source.Left + (ColumnPlaced(source.Kind()) ? column_ * column_width_ : 0);
    out.Top = top;
    last_height_ = out.Height;
    if (source.Kind() == BandKind::ReportTitle && column_ == 0) columns_top_ = top + out.Height;  // spans the columns
    if (!final_pass_) return;  // outline, anchors and the page's XML are the final pass's
    if (printed.outline_text) AddOutlineEntry(std::move(*printed.outline_text), layout_.DepthOf(&source), top);
    for (const TfrxView* view : TemplateOf(source).anchored)
      report_.PreparedPages().Anchors.push_back({view->Anchor, page_count_ - 1, top + view->Top});
    for (const auto& view : printed.views) AppendComponentXml(printed.views_xml, *view);
    band_xml_.Append(page_xml_, out, source, printed.views_xml);
  }

  // A printed copy of the band: texts evaluated, memos stretched, hidden views left out. Its
  // views are written to XML at once (final pass), or kept as objects when the band may be cut
  // across pages. The counting pass of a two-pass report needs only the heights: a band that
  // cannot change its height is not filled in then.
  PrintedBand Instantiate(const TfrxBand& band) {
    const BandTemplate& source = TemplateOf(band);
    PrintedBand out;
    out.band.reset(static_cast<TfrxBand*>(source.prototype->Clone().release()));
    if (!final_pass_ && !band.Stretched && !band.AllowSplit && !source.has_subreport) return out;
    double height = band.Height;
    const BandShape shape = band.Stretched ? ShapeOf(band) : BandShape{};
    Layout layout;
    if (shape.shifts || shape.fills) layout = PlanLayout(band, shape);
    for (const PrintedView& printed : source.views) {
      TfrxView* view = printed.view;
      try {
        const double shift = shape.shifts ? ShiftOf(*view, layout.growths) : 0;
        if (printed.subreport) {
          height = std::max(height, PrintSubreport(*printed.subreport, out, shift));
          continue;
        }
        height = std::max(height, PrintView(*view, band, out, shift, shape.fills ? layout.height : 0));
      } catch (const ReportError& e) {
        throw ReportError(view->Name + ": " + e.what());
      }
    }
    out.band->Height = band.Stretched || source.has_subreport ? height : band.Height;
    if (final_pass_ && !band.OutlineText.empty()) {
      try {
        out.outline_text = EvaluateText(band.OutlineText, *this, pascal_).AsText();
      } catch (const ReportError& e) {
        throw ReportError("band " + band.Name + ", outline text: " + e.what());
      }
    }
    return out;
  }

  // ---- views below stretching memos ---------------------------------------------------------
  // A view below a memo that grows moves down with it (ShiftMode): by the most any memo above it
  // grew (smAlways), or any memo above it whose columns overlap its own (smWhenOverlapped).

  struct Growth {
    const TfrxView* memo;
    double left, right, bottom;  // the memo's place in the template
    double grown;                // how much taller it prints
  };

  static bool StretchesMemo(const TfrxComponent& c) {
    auto* memo = dynamic_cast<const TfrxCustomMemoView*>(&c);
    return memo && memo->Visible && memo->StretchMode != TfrxStretchMode::smDontStretch;
  }

  // What a band's views need beyond stretching (known per band): views that could follow a
  // stretching memo down, memos that fill the band's height (smMaxHeight).
  struct BandShape {
    bool shifts = false;
    bool fills = false;
  };

  BandShape ShapeOf(const TfrxBand& band) {
    auto [it, added] = band_shapes_.try_emplace(&band);
    if (!added) return it->second;
    BandShape& shape = it->second;
    for (const auto& memo : band.Children()) {
      if (!StretchesMemo(*memo)) continue;
      shape.fills |= static_cast<const TfrxCustomMemoView&>(*memo).StretchMode == TfrxStretchMode::smMaxHeight;
      for (const auto& other : band.Children()) {
        auto* view = dynamic_cast<const TfrxView*>(other.get());
        if (view && view != memo.get() && view->ShiftMode != TfrxShiftMode::smDontShift &&
            view->Top >= memo->Top + memo->Height - kEpsilon)
          shape.shifts = true;
      }
    }
    return shape;
  }

  struct Layout {
    std::vector<Growth> growths;
    double height = 0;  // the band's height once its memos stretched and views moved
  };

  // How much each stretching memo grows with the current record, and the band's height then.
  Layout PlanLayout(const TfrxBand& band, const BandShape& shape) {
    Layout layout;
    layout.height = band.Height;
    for (const auto& child : band.Children()) {
      if (!StretchesMemo(*child)) continue;
      auto& memo = static_cast<TfrxView&>(*child);
      std::unique_ptr<TfrxComponent> copy = memo.Clone();
      auto& printed = static_cast<TfrxView&>(*copy);
      EvaluateView(memo, printed);
      auto& printed_memo = static_cast<TfrxCustomMemoView&>(printed);
      printed_memo.StretchMode = TfrxStretchMode::smActualHeight;  // its text alone
      const double grown = Stretch(printed, band) - (memo.Top + memo.Height);
      if (grown > kEpsilon) layout.growths.push_back({&memo, memo.Left, memo.Left + memo.Width, memo.Top + memo.Height, grown});
    }
    for (const auto& child : band.Children()) {
      auto* view = dynamic_cast<const TfrxView*>(child.get());
      if (!view || !view->Visible) continue;
      double grown = 0;
      for (const Growth& g : layout.growths)
        if (g.memo == view) grown = g.grown;
      const double shift = shape.shifts ? ShiftOf(*view, layout.growths) : 0;
      layout.height = std::max(layout.height, view->Top + shift + view->Height + grown);
    }
    return layout;
  }

  static double ShiftOf(const TfrxView& view, const std::vector<Growth>& growths) {
    if (view.ShiftMode == TfrxShiftMode::smDontShift) return 0;
    double shift = 0;
    for (const Growth& g : growths) {
      if (g.memo == &view || view.Top < g.bottom - kEpsilon) continue;
      const bool overlapped = view.Left < g.right - kEpsilon && view.Left + view.Width > g.left + kEpsilon;
      if (view.ShiftMode == TfrxShiftMode::smAlways || overlapped) shift = std::max(shift, g.grown);
    }
    return shift;
  }

  // Evaluates one view for printing and adds it to the printed band, `shift` lower than its place
  // in the template; returns its bottom.
  // band_height: the band's final height, which smMaxHeight memos fill (0: not known).
  double PrintView(TfrxView& view, const TfrxBand& band, PrintedBand& out, double shift, double band_height) {
    const bool as_object = Splits(band) || capture_;
    if (final_pass_ && !as_object && shift == 0 && band_height == 0) {
      if (const MemoXmlCache::Entry* entry = memo_xml_.Find(view, band)) {
        entry->Append(out.views_xml, MemoText(static_cast<TfrxCustomMemoView&>(view)));
        return view.Top + view.Height;
      }
    }
    std::unique_ptr<TfrxComponent> copy = view.Clone();
    auto& printed = static_cast<TfrxView&>(*copy);
    EvaluateView(view, printed);
    printed.Top += shift;
    double bottom = Stretch(printed, band);
    if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(&printed);
        memo && band_height > 0 && band.Stretched && memo->StretchMode == TfrxStretchMode::smMaxHeight) {
      memo->Height = std::max(memo->Height, band_height - memo->Top);
      bottom = memo->Top + memo->Height;
    }
    if (as_object)
      out.views.push_back(std::move(copy));
    else if (final_pass_)
      AppendComponentXml(out.views_xml, printed);
    return bottom;
  }

  // The band without its views: copying a band copies its views.
  const TfrxComponent& BandPrototype(const TfrxBand& band) { return *TemplateOf(band).prototype; }

  // What printing a band needs to know of its template, found once per template band (the
  // template does not change while the report runs): its copy without views, and the views it
  // prints in order (the visible ones but cross-tabs, which FlowCrossTabs prints), with the
  // subreports among them marked.
  struct PrintedView {
    TfrxView* view;
    TfrxSubreport* subreport;
  };
  struct BandTemplate {
    std::unique_ptr<TfrxComponent> prototype;
    std::vector<PrintedView> views;
    std::vector<const TfrxView*> anchored;  // visible views with an anchor
    bool has_subreport = false;
  };

  const BandTemplate& TemplateOf(const TfrxBand& band) {
    auto [it, added] = band_templates_.try_emplace(&band);
    BandTemplate& t = it->second;
    if (!added) return t;
    t.prototype = band.Clone();
    t.prototype->ClearChildren();
    for (const auto& child : band.Children()) {
      auto* view = dynamic_cast<TfrxView*>(child.get());
      if (view && view->Visible && !view->Anchor.empty()) t.anchored.push_back(view);
      if (!view || !view->Visible || dynamic_cast<TfrxCustomCrossView*>(view)) continue;
      auto* subreport = dynamic_cast<TfrxSubreport*>(view);
      t.views.push_back({view, subreport});
      t.has_subreport = t.has_subreport || subreport;
    }
    return t;
  }

  double Stretch(TfrxView& view, const TfrxBand& band) {
    auto* memo = dynamic_cast<TfrxCustomMemoView*>(&view);
    if (!memo || memo->StretchMode == TfrxStretchMode::smDontStretch || !band.Stretched) return view.Top + view.Height;
    const double needed = MemoTextHeight(*memo, report_.Measurer());
    if (memo->StretchMode == TfrxStretchMode::smActualHeight)
      memo->Height = needed;
    else
      memo->Height = std::max(memo->Height, needed);
    return memo->Top + memo->Height;
  }

  void EvaluateView(TfrxView& source, TfrxView& out) {
    if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(&out)) {
      last_memo_value_ = Value();
      memo->Text = MemoText(static_cast<TfrxCustomMemoView&>(source));
      if (!memo->Highlight.Condition.empty()) {
        // "Value" in the condition is what the memo last evaluated (its field, or its last expression).
        memo_value_ = last_memo_value_;
        struct Reset {
          std::optional<Value>& value;
          ~Reset() { value.reset(); }
        } reset{memo_value_};
        memo->Highlight.Active = EvaluateText(memo->Highlight.Condition, *this, pascal_).AsBoolean();
        if (memo->Highlight.Active) {
          if (memo->Highlight.ApplyFont) memo->Font = memo->Highlight.Font;
          if (memo->Highlight.Color != kColorNone) memo->Color = memo->Highlight.Color;
        }
      }
    } else if (auto* barcode = dynamic_cast<TfrxBarCodeView*>(&out)) {
      if (!barcode->DataField.empty()) barcode->Text = FieldOf(barcode->DataSet, barcode->DataField).AsText();
      else if (!barcode->Expression.empty()) barcode->Text = EvaluateText(barcode->Expression, *this, pascal_).AsText();
    } else if (auto* chart = dynamic_cast<TfrxChartView*>(&out)) {
      FillChart(*chart);
    } else if (auto* check = dynamic_cast<TfrxCheckBoxView*>(&out)) {
      if (!check->DataField.empty()) check->Checked = FieldOf(check->DataSet, check->DataField).AsBoolean();
      else if (!check->Expression.empty()) check->Checked = EvaluateText(check->Expression, *this, pascal_).AsBoolean();
    } else if (auto* picture = dynamic_cast<TfrxPictureView*>(&out)) {
      if (!picture->DataField.empty()) picture->Picture = FieldOf(picture->DataSet, picture->DataField).Bytes();
    } else if (auto* rich = dynamic_cast<TfrxRichView*>(&out)) {
      if (!rich->DataField.empty()) rich->RichText = FieldOf(rich->DataSet, rich->DataField).AsText();
    }
    if (!out.Hyperlink.Expression.empty())
      out.Hyperlink.Value = EvaluateText(out.Hyperlink.Expression, *this, pascal_).AsText();
  }

  void FillChart(TfrxChartView& chart) {
    ChartSource source;
    source.dataset = [this](const std::string& name) -> DataSet& {
      QueryState* q = FindQuery(name);
      if (!q) throw ReportError("there is no dataset named \"" + name + "\"");
      if (!q->dataset.Active()) OpenQueryState(*q);
      return q->dataset;
    };
    source.evaluate = [this](const std::string& expression) { return EvaluateText(expression, *this, pascal_); };
    source.expand = [this](const std::string& text) {
      return ExpandText(CompileText(text, "[,]", pascal_), *this, [](const Value& v) { return v.AsText(); });
    };
    FillChartSeries(chart, source);
  }

  // The text a memo prints: its field, or its text with the expressions evaluated.
  std::string MemoText(TfrxCustomMemoView& memo) {
    auto format = [&](const Value& v) {
      last_memo_value_ = v;
      if (memo.HideZeros && v.IsNumeric() && v.AsFloat() == 0) return std::string();
      return ApplyDisplayFormat(memo.DisplayFormat, v);
    };
    if (!memo.DataField.empty()) return format(FieldOf(memo.DataSet, memo.DataField));
    if (memo.AllowExpressions) {
      const CompiledText& compiled = Compile(memo);
      if (compiled.HasExpressions()) return ExpandText(compiled, *this, format);
    }
    return memo.Text;
  }

  Value FieldOf(const std::string& dataset, const std::string& field) {
    QueryState* q = FindQuery(dataset);
    if (!q) throw ReportError("there is no dataset named \"" + dataset + "\"");
    if (!q->dataset.Active()) OpenQueryState(*q);
    return q->dataset.FieldValue(field);
  }

  TfrxReport& report_;
  const bool pascal_;
  Value last_memo_value_;                // the memo's value last evaluated, for its highlight
  std::optional<Value> memo_value_;      // set while a highlight condition is evaluated
  // Connections first: they outlive the datasets whose statements still run on them.
  std::map<std::string, std::unique_ptr<db::Connection>> connections_;
  std::map<std::string, std::unique_ptr<QueryState>> queries_;  // by upper-case name, made once
  std::vector<std::pair<std::string, QueryState*>> query_names_;  // FindQuery's names as written
  std::unordered_map<const TfrxCustomMemoView*, CompiledText> compiled_;
  std::unordered_map<const TfrxBand*, BandTemplate> band_templates_;
  std::vector<Aggregate> aggregates_;
  const TfrxReportPage* template_page_ = nullptr;
  PageLayout layout_;
  std::unordered_map<const TfrxBand*, BandShape> band_shapes_;
  std::unordered_map<const TfrxBand*, bool> has_cross_tab_;
  std::vector<CapturedBand>* capture_ = nullptr;  // set while a subreport prints its page
  int subreport_depth_ = 0;
  static constexpr double kNoBottom = 1e12;  // the bottom of a subreport's page
  static constexpr int kMaxSubreportDepth = 8;
  std::vector<const TfrxReportPage*> pages_below_;  // the pages printing the subreports being printed
  int pages_ahead_ = 0;  // 1 while printing for the next page (LookAhead)
  std::vector<std::pair<size_t, Aggregate>> set_aside_, carried_;
  std::vector<int> outline_depths_;  // depths of the open outline entries, outermost first
  std::unique_ptr<TfrxReportPage> page_;  // the page's own properties; its bands are in page_xml_
  std::string page_xml_;                  // the printed bands of the page, as XML
  MemoXmlCache memo_xml_;
  BandXmlCache band_xml_;
  std::vector<const TfrxBand*> reprint_on_new_page_;
  bool final_pass_ = true;
  bool first_page_of_template_ = true;
  bool on_first_page_ = false;  // the page being filled is the first of its report page
  int page_count_ = 0;
  int total_pages_ = 0;
  int line_ = 0;
  int variable_depth_ = 0;
  int open_depth_ = 0;
  int child_depth_ = 0;
  int keep_depth_ = 0;
  KeepBlock keep_;
  double y_ = 0, bottom_ = 0, content_top_ = 0, last_height_ = 0;
  // Where the page's content starts below the headers repeated on it: a page filled up to here
  // is still empty (a new page would look the same).
  double empty_top_ = 0;
  int columns_ = 1, column_ = 0;
  double column_width_ = 0;
  double column_header_top_ = 0;  // where each column's header goes
  double columns_top_ = 0;        // where each column's bands begin
};

}  // namespace

bool RunBandEngine(TfrxReport& report) { return BandEngine(report).Run(); }

}  // namespace rs::engine
