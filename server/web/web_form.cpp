/*
 * Renders a dialog page as an HTML form. Prepare walks the page and every nested object into the
 * export matrix and lets the matrix compute its grid; FormHtml then expands the form_begin
 * template, writes one table row per grid row, and ends with form_end. Prepare has to run before
 * FormHtml, because the row writer reads only the matrix. SaveFormToFile writes the same text to
 * disk, and Clear empties the grid so the form can be prepared again.
 */
#include "server/web/web_form.h"

#include <stdexcept>

#include "engine/model/dialog_page.h"
#include "exports/html/html_text.h"
#include "exports/matrix/ie_matrix.h"
#include "platform/file_system.h"
#include "platform/text/xml_escape.h"
#include "server/web/server_template.h"
#include "server/web/web_controls.h"

namespace rs {
namespace {

using engine::TfrxIEMObject;

// Empty pieces add nothing, not even a line break, so a control whose Build returns an empty
// string leaves no blank line in the cell.
void Piece(std::string& out, const std::string& piece) {
  if (piece.empty()) return;
  out += piece;
  out += "\r\n";
}

std::string Rounded(double value) { return std::to_string(engine::HtmlRound(value)); }

}  // namespace

TfrxWebForm::TfrxWebForm(const engine::TfrxDialogPage& dialog, std::string session)
    : matrix_(std::make_unique<engine::TfrxIEMatrix>(false, "")), dialog_(dialog), session_(std::move(session)) {
  matrix_->Inaccuracy = 10;
  // Every cell without a control belongs to a white filler, so the table has no holes.
  matrix_->AreaFill = true;
  matrix_->FramesOptimization = false;
}

TfrxWebForm::~TfrxWebForm() = default;

void TfrxWebForm::Clear() { matrix_->Clear(); }

void TfrxWebForm::Prepare() {
  // Nested objects are visited too, so controls inside panels or group boxes get their own cells
  // in the same grid.
  engine::ForEachDescendant(dialog_, [&](const engine::TfrxComponent& object) { matrix_->AddDialogObject(object); });
  matrix_->Prepare();
}

std::string TfrxWebForm::FormHtml() {
  // The matrix counts column edges, so there is one column fewer than its Width; with 5 edges the
  // table has 4 columns.
  const std::string colspan = std::to_string(matrix_->Width() - 1);
  std::string out;
  TfrxServerTemplate begin;
  begin.SetTemplate("form_begin");
  TfrxServerVariables& v = begin.Variables();
  v.AddVariable("TITLE", HtmlEscape(dialog_.Caption));
  v.AddVariable("CAPTION", HtmlEscape(dialog_.Caption));
  v.AddVariable("HTML_INIT", "");
  v.AddVariable("HTML_CODE", "");
  v.AddVariable("REPORT", HtmlEscape(ReportName));
  v.AddVariable("SESSION", HtmlEscape(session_));
  v.AddVariable("BCOLOR", WebColor(dialog_.Color));
  v.AddVariable("COLSPAN", colspan);
  begin.Prepare();
  Piece(out, begin.Text());

  WriteRows(out);

  TfrxServerTemplate end;
  end.SetTemplate("form_end");
  end.Variables().AddVariable("COLSPAN", colspan);
  end.Prepare();
  Piece(out, end.Text());
  return out;
}

// One table row per grid row; an object spanning several cells is written at its top left cell
// with colspan and rowspan, and the cells it covers write nothing.
void TfrxWebForm::WriteRows(std::string& out) {
  engine::TfrxIEMatrix& m = *matrix_;
  // Counter marks objects already written, and resetting it here lets FormHtml run more than once;
  // without the reset, a second call would skip every object.
  for (int id = 0; id < m.GetObjectsCount(); ++id) m.GetObjectById(id)->Counter = 0;
  // Rows lie between adjacent edges, and each row's height is the distance between them; with
  // edges at 0, 20 and 45, the two rows are 20 and 25 high.
  for (int y = 0; y + 1 < m.Height(); ++y) {
    Piece(out, "<tr height=\"" + Rounded(m.GetYPosById(y + 1) - m.GetYPosById(y)) + "\">");
    for (int x = 0; x + 1 < m.Width(); ++x) {
      const int id = m.GetCell(x, y);
      TfrxIEMObject* o = m.GetObjectById(id);
      if (!o) {
        Piece(out, "<td style=\"font-size:1px\" width=\"" + Rounded(m.GetXPosById(x + 1) - m.GetXPosById(x)) +
                       "\">&nbsp;</td>");
        continue;
      }
      // Cells are visited left to right and top to bottom, so an object is first met at its top
      // left cell; the cells it covers later are skipped.
      if (o->Counter != 0) continue;
      o->Counter = 1;
      int ox = 0, oy = 0, dx = 0, dy = 0;
      m.GetObjectPos(id, ox, oy, dx, dy);
      std::string td = "<td align=\"left\" valign=\"top\" width=\"" + Rounded(o->Width) + "\"";
      if (dx > 1) td += " colspan=\"" + std::to_string(dx) + "\"";
      if (dy > 1) td += " rowspan=\"" + std::to_string(dy) + "\"";
      // An object without a Link is a filler, and its 1px font keeps the &nbsp; from stretching
      // the row.
      if (!o->Link) td += " style=\"font-size:1px\"";
      Piece(out, td + ">");
      if (!o->Link) {
        Piece(out, "&nbsp;");
      } else if (std::unique_ptr<TfrxCustomWebControl> control = CreateWebControl(*o->Link)) {
        Piece(out, control->HTML());
      }
      Piece(out, "</td>");
    }
    Piece(out, "</tr>");
  }
}

void TfrxWebForm::SaveFormToFile(const std::string& file_name) {
  const std::string html = FormHtml();
  if (!WriteWholeFile(file_name, html)) throw std::runtime_error("cannot write " + file_name);
}

}  // namespace rs
