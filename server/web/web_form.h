// TfrxWebForm: a report's dialog page as the HTML form a browser answers. The page's controls
// are laid into a grid with the export matrix, so the HTML table keeps the dialog's layout; each
// control becomes one form element (web_controls.h). The form submits to "result" with the
// hidden fields report, pagenav, multipage and sessionid, which route the answer to the run that
// waits for it.
//
// Use: construct, set ReportName, Prepare() once, then FormHtml() or SaveFormToFile().
// Lives for one dialog page, on the report run's thread.
#pragma once

#include <memory>
#include <string>

namespace rs {

namespace engine {
class TfrxDialogPage;
class TfrxIEMatrix;
}  // namespace engine

class TfrxWebForm {
 public:
  // Keeps the page (not owned; it must outlive the form) and the identifier of the session
  // whose run waits for the answer.
  TfrxWebForm(const engine::TfrxDialogPage& dialog, std::string session);
  ~TfrxWebForm();
  TfrxWebForm(const TfrxWebForm&) = delete;
  TfrxWebForm& operator=(const TfrxWebForm&) = delete;

  // The report's file name relative to the reports folder: the hidden report field.
  std::string ReportName;

  // Lays every object of the page, nested ones included, into the grid.
  void Prepare();
  // The whole form, UTF-8, every piece followed by CR LF.
  std::string FormHtml();
  // Writes FormHtml() to the file, replacing an old one. Throws std::runtime_error when a
  // template file cannot be read or the file cannot be written: a form with parts missing would
  // send answers the report cannot use.
  void SaveFormToFile(const std::string& file_name);
  void Clear();

 private:
  void WriteRows(std::string& out);

  std::unique_ptr<engine::TfrxIEMatrix> matrix_;
  const engine::TfrxDialogPage& dialog_;
  const std::string session_;
};

}  // namespace rs
