/*
 * Implements the fp3-info command. It loads a prepared-pages file and prints the page and outline
 * counts. It then walks each page's bands and their views, printing a line for each view that
 * carries text. TextOf decides which views count, and Escaped keeps each text on one line.
 */
#include "app/fp3_info_command.h"

#include <cstdio>
#include <exception>

#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "engine/prepared/prepared_pages.h"

namespace rs::app {
namespace {

const char kFp3InfoUsage[] =
    "Usage: reportserver fp3-info FILE\n"
    "\n"
    "Prints the page count, the number of outline entries and, page by page, the texts of a\n"
    "prepared report (FP3) file: one \"BAND.VIEW<TAB>TEXT\" line per text.\n";

std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // The backslash is doubled first so that the escapes stay unambiguous: a real tab prints as
      // backslash-t, while a backslash followed by t prints as two backslashes and t.
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

const std::string* TextOf(const engine::TfrxComponent& view) {
  if (auto* memo = dynamic_cast<const engine::TfrxCustomMemoView*>(&view)) return &memo->Text;
  if (auto* barcode = dynamic_cast<const engine::TfrxBarCodeView*>(&view)) return &barcode->Text;
  // Any other kind of view has no text to print, and PrintPage skips it.
  return nullptr;
}

void PrintPage(const engine::TfrxReportPage& page, size_t number) {
  std::printf("page %zu\n", number);
  for (const auto& band : page.Children()) {
    for (const auto& view : band->Children()) {
      if (const std::string* text = TextOf(*view))
        std::printf("%s.%s\t%s\n", band->Name.c_str(), view->Name.c_str(), Escaped(*text).c_str());
    }
  }
}

}  // namespace

int RunFp3InfoCommand(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::fputs(kFp3InfoUsage, stdout);
    return 0;
  }
  // A lone "-" is accepted as a file name; any longer argument starting with '-' is treated as an
  // unknown option.
  if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) {
    std::fprintf(stderr, "reportserver fp3-info: expected one file name\n\n%s", kFp3InfoUsage);
    return 2;
  }
  try {
    engine::TfrxPreparedPages pages;
    pages.LoadFromFile(args[0]);
    std::printf("pages %zu\noutline %zu\n", pages.Count(), pages.Outline.size());
    for (size_t i = 0; i < pages.Count(); ++i) PrintPage(*pages.GetPage(i), i + 1);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "reportserver fp3-info: %s: %s\n", args[0].c_str(), e.what());
    return 1;
  }
}

}  // namespace rs::app
