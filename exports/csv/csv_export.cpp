#include "exports/csv/csv_export.h"

#include <exception>

#include "engine/expr/format_settings.h"
#include "engine/layout/utf8.h"
#include "engine/model/report.h"
#include "exports/matrix/ie_matrix.h"
#include "exports/txt/text_encoding.h"
#include "platform/code_page.h"

namespace rs::engine {
namespace {


// The first character of `text` (UTF-8), or "," for an empty text.
std::string FirstCharacter(std::string_view text) {
  if (text.empty()) return ",";
  size_t end = 0;
  NextCodePoint(text, end);
  return std::string(text.substr(0, end));
}

// The memo's lines as one text. Line breaks and tabs become one blank each with no_sys_symbols,
// else line breaks are CR LF and tabs stay. Other control characters are dropped either way:
// they mean nothing in a cell and spreadsheet programs read them differently.
std::string FieldText(const std::vector<std::string>& lines, bool no_sys_symbols) {
  size_t count = lines.size();
  while (count > 0 && lines[count - 1].empty()) --count;  // empty last lines show nothing
  const char* line_break = no_sys_symbols ? " " : "\r\n";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += line_break;
    const std::string& line = lines[i];
    for (size_t j = 0; j < line.size(); ++j) {
      const unsigned char c = static_cast<unsigned char>(line[j]);
      if (c >= 32) {
        text += static_cast<char>(c);
      } else if (c == '\t') {
        text += no_sys_symbols ? ' ' : '\t';
      } else if (c == '\n' || (c == '\r' && (j + 1 >= line.size() || line[j + 1] != '\n'))) {
        text += line_break;
      }
    }
  }
  return text;
}

// Bytes of the last character of a non-empty UTF-8 text.
size_t LastCharacterSize(std::string_view text) {
  size_t last = 0, pos = 0;
  while (pos < text.size()) {
    last = pos;
    NextCodePoint(text, pos);
  }
  return text.size() - last;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 32) return true;
  return false;
}

bool HasNonAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace

TfrxCSVExport::TfrxCSVExport() {
  const std::string& list = CurrentFormatSettings().list_separator;
  Separator = list.empty() ? std::string(",") : list;
  DefaultExt = ".csv";
  FilterDesc = "CSV file (*.csv)|*.csv";
}

TfrxCSVExport::~TfrxCSVExport() = default;

bool TfrxCSVExport::Start() {
  if (FileName.empty() && !Stream) return false;
  code_page_ = OutputCodePage(OEMCodepage, OemCodePage, UTF8, AnsiCodePage);
  if (!IsCodePageAvailable(code_page_)) {
    HandleError(CodePageError(code_page_).what());
    return false;
  }
  if (Stream) {
    out_ = Stream;
    owns_out_ = false;
  } else {
    try {
      out_ = OpenStream(FileName);
      owns_out_ = true;
    } catch (const std::exception&) {
      return false;
    }
  }
  // An empty separator stands for the locale's list separator.
  separator_ = Separator.empty() ? CurrentFormatSettings().list_separator : Separator;
  if (separator_.empty()) separator_.assign(1, ',');  // assign: GCC 12 warns falsely on = ","
  field_end_ = FirstCharacter(separator_);

  const bool file_cache = UseFileCache || (Report && Report->EngineOptions.UseFileCache);
  matrix_ = std::make_unique<TfrxIEMatrix>(file_cache, Report ? Report->EngineOptions.TempDir : std::string());
  matrix_->Report = Pages();
  matrix_->Background = false;
  matrix_->BackgroundImage = false;
  matrix_->AreaFill = false;
  matrix_->Images = false;
  matrix_->Printable = ExportNotPrintable;
  matrix_->RichText = true;
  matrix_->PlainRich = true;
  matrix_->CropAreaFill = true;
  matrix_->DeleteHTMLTags = true;
  // A field holds the memo's text, not the lines its box happens to wrap it into.
  matrix_->WrapText = false;
  matrix_->FramesOptimization = true;
  matrix_->Inaccuracy = 0.5;
  if (UTF8 && ByteOrderMark && code_page_ == kUtf8CodePage) *out_ << "\xEF\xBB\xBF";
  return true;
}

void TfrxCSVExport::StartPage(const TfrxReportPage&, int) { matrix_->Clear(); }

void TfrxCSVExport::ExportObject(const TfrxView& view) { matrix_->AddObject(view); }

void TfrxCSVExport::AppendField(const TfrxIEMObject& obj) {
  const std::string text = FieldText(obj.Memo, NoSysSymbols);
  if (text.empty()) {
    page_ += field_end_;
    last_end_size_ = field_end_.size();
    return;
  }
  // "?" stands for what the code page cannot hold, so with a "?" separator such text is quoted.
  const bool may_show_separator = field_end_ == "?" && code_page_ != kUtf8CodePage && HasNonAscii(text);
  const bool quote = text.find(field_end_) != std::string::npos || text.find('"') != std::string::npos ||
                     HasControlCharacter(text) || may_show_separator;
  if (quote || ForcedQuotes) {
    page_ += '"';
    for (const char c : text) {
      if (c == '"') page_ += '"';
      page_ += c;
    }
    page_ += '"';
  } else {
    page_ += text;
  }
  page_ += field_end_;
  last_end_size_ = field_end_.size();
}

void TfrxCSVExport::WriteRow(int y) {
  bool any_object = false;
  const size_t row_start = page_.size();
  for (int x = 0; x + 1 < matrix_->Width(); ++x) {
    const int id = matrix_->GetCell(x, y);
    if (id < 0) {
      page_ += field_end_;
      last_end_size_ = field_end_.size();
      continue;
    }
    any_object = true;
    TfrxIEMObject* obj = matrix_->GetObjectById(id);
    if (obj->Counter != 0) {
      // A further cell of an object already written.
      page_ += separator_;
      last_end_size_ = LastCharacterSize(separator_);
      continue;
    }
    AppendField(*obj);
    obj->Counter = 1;
  }
  if (!any_object) {
    // Only empty cells: an empty line rather than a row of empty fields.
    page_.resize(row_start);
  } else {
    page_.resize(page_.size() - last_end_size_);
  }
  page_ += "\r\n";
}

void TfrxCSVExport::FinishPage(const TfrxReportPage&, int) {
  matrix_->Prepare();
  if (matrix_->Height() < 2) return;
  page_.clear();
  for (int y = 0; y + 1 < matrix_->Height(); ++y) WriteRow(y);
  // Through the converter in UTF-8 too, so that no malformed byte of a report reaches the file.
  *out_ << Utf8ToCodePage(page_, code_page_);
}

void TfrxCSVExport::Finish() {
  matrix_.reset();
  if (owns_out_ && out_) FreeStream(out_);
  out_ = nullptr;
  owns_out_ = false;
}

}  // namespace rs::engine
