#include "app/render_command.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <optional>

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/render.h"
#include "exports/html/html_export_runner.h"
#include "exports/html5/html5_div_export.h"
#include "exports/image/image_export_runner.h"
#include "exports/pdf/pdf_export_runner.h"
#include "platform/file_system.h"

namespace rs::app {
namespace {

const char kRenderUsage[] =
    "Usage: reportserver render TEMPLATE -o OUT [--format FORMAT] [--var NAME=VALUE ...]\n"
    "                           [--database CONNECTION] [--multipage]\n"
    "\n"
    "Prepares the report template TEMPLATE and writes the prepared report to OUT.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT        the file to write\n"
    "  --format FORMAT         output format: fp3 (the default), or a picture per page:\n"
    "                          jpg, bmp, gif, tiff or png (OUT report.png gives\n"
    "                          report.1.png, report.2.png, ...; 96 dpi), html: OUT\n"
    "                          report.html with its pictures in report.files/, or html5\n"
    "                          (one HTML document of all pages, pictures embedded),\n"
    "                          or pdf (fonts embedded, the report's outline as bookmarks;\n"
    "                          SOURCE_DATE_EPOCH set: reproducible bytes)\n"
    "  --multipage             with html: one file per page in report.files/, and\n"
    "                          OUT a frame set with a page navigator\n"
    "  --var NAME=VALUE        sets the report variable NAME to the text VALUE; repeatable\n"
    "  --database CONNECTION   the database the report's queries run against:\n"
    "                            sqlite3:PATH                     an SQLite database file\n"
    "                            postgresql:CONNINFO              e.g. postgresql:dbname=demo host=127.0.0.1\n"
    "                            odbc:CONNECTION-STRING           e.g. odbc:Driver=FreeTDS;Server=db;Database=demo\n"
    "                          default: the demo database, ../data/demo.sqlite beside the\n"
    "                          template's folder, else site/data/demo.sqlite of the build\n"
    "  -h, --help              show this text and exit\n"
    "\n"
    "Exit status: 0 written, 1 the report failed (the reason is printed), 2 bad usage.\n";

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct RenderOptions {
  engine::RenderRequest request;
  std::string format = "fp3";
  std::string database;  // CONNECTION as given; empty for the default
  bool multipage = false;
  bool help = false;
};

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "reportserver render: %s\n\n%s", problem.c_str(), kRenderUsage);
  return kExitUsage;
}

// Splits "--name=value" and "--name value"; false when the option has no value.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name, std::string& value) {
  const std::string& arg = args[i];
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  if (i + 1 >= args.size()) return false;
  value = args[++i];
  return true;
}

bool IsOption(const std::string& arg, const std::string& name) {
  return arg == name || arg.rfind(name + "=", 0) == 0;
}

// Fills options from the arguments; an empty result, or the reason they are wrong.
std::string ParseArguments(const std::vector<std::string>& args, RenderOptions& options) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "-o" || IsOption(arg, "--output")) {
      if (!TakeValue(args, i, arg == "-o" ? "-o" : "--output", value) || value.empty()) return arg + " needs a file name";
      options.request.output_path = value;
    } else if (IsOption(arg, "--format")) {
      if (!TakeValue(args, i, "--format", value)) return "--format needs a format name";
      options.format = value;
    } else if (IsOption(arg, "--var")) {
      if (!TakeValue(args, i, "--var", value)) return "--var needs NAME=VALUE";
      const size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return "--var " + value + ": expected NAME=VALUE";
      options.request.variables.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else if (IsOption(arg, "--database")) {
      if (!TakeValue(args, i, "--database", value) || value.empty()) return "--database needs a connection";
      options.database = value;
    } else if (arg == "--multipage") {
      options.multipage = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else {
      positional.push_back(arg);
    }
  }
  if (options.help) return {};
  if (positional.empty()) return "no template given";
  if (positional.size() > 1) return "one template at a time (got " + positional[1] + " too)";
  options.request.template_path = positional[0];
  if (options.request.output_path.empty()) return "no output file given (-o OUT)";
  engine::ImageFormat image_format;
  if (options.format != "fp3" && options.format != "html" && options.format != "html5" && options.format != "pdf" &&
      !engine::ParseImageFormat(options.format, &image_format))
    return "unknown format \"" + options.format + "\" (known: fp3, html, html5, pdf, jpg, bmp, gif, tiff, png)";
  return {};
}

// "sqlite3:PATH", "postgresql:CONNINFO" or "odbc:CONNECTION-STRING"; the reason when it is none.
std::string ParseConnection(const std::string& text, db::ConnectionSettings& out) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return "--database " + text + ": expected BACKEND:CONNECTION, e.g. sqlite3:demo.sqlite";
  out.backend = text.substr(0, colon);
  out.connect_string = text.substr(colon + 1);
  if (out.backend != "sqlite3" && out.backend != "postgresql" && out.backend != "odbc")
    return "--database: unknown backend \"" + out.backend + "\" (sqlite3, postgresql or odbc)";
  if (out.connect_string.empty()) return "--database " + text + ": the connection after \"" + out.backend + ":\" is empty";
  // SQLite would create an empty database for a mistyped name; a missing file is a mistake here.
  if (out.backend == "sqlite3" && !FileExists(out.connect_string))
    return "--database: no SQLite database file " + out.connect_string;
  return {};
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The demo database of the site the template belongs to, else the one of this build's source tree.
std::optional<db::ConnectionSettings> DefaultDatabase(const std::string& template_path) {
  for (const std::string& candidate : {FolderOf(template_path) + "../data/demo.sqlite",
                                       ProgramFolder() + "../../site/data/demo.sqlite"}) {
    if (FileExists(candidate)) return db::ConnectionSettings{"sqlite3", candidate};
  }
  return std::nullopt;
}

// What an export from the prepared pages wrote: the files in order, or why it failed.
struct ExportOutcome {
  bool ok = false;
  std::vector<std::string> files;
  std::string error;
};

// Prepares into a temporary prepared report beside the output, hands the pages to `write`, and
// prints what was written: `output` itself with name_output, else the first file written.
int RenderAndExport(engine::RenderRequest request,
                    const std::function<ExportOutcome(const engine::TfrxPreparedPages&, const std::string&)>& write,
                    bool name_output) {
  const std::string output = request.output_path;
  request.output_path = output + ".preparing.fp3";
  const engine::RenderResult result = engine::RenderToFp3(request);
  ExportOutcome exported;
  if (result.ok) {
    try {
      engine::TfrxPreparedPages pages;
      pages.LoadFromFile(request.output_path);
      exported = write(pages, output);
    } catch (const std::exception& e) {
      exported.error = e.what();
    }
  }
  unlink(request.output_path.c_str());
  if (!result.ok || !exported.ok) {
    std::fprintf(stderr, "reportserver render: %s: %s\n", request.template_path.c_str(),
                 (!result.ok ? result.error : exported.error).c_str());
    return kExitFailed;
  }
  const std::string& shown = name_output ? output : exported.files.front();
  std::printf("%s: %zu page%s written to %s%s\n", request.template_path.c_str(), result.page_count,
              result.page_count == 1 ? "" : "s", shown.c_str(),
              exported.files.size() > 1 ? " and following" : "");
  return kExitOk;
}

// One picture per page.
int RenderPictures(const engine::RenderRequest& request, const std::string& format_name) {
  engine::ImageFormat format;
  engine::ParseImageFormat(format_name, &format);
  return RenderAndExport(
      request,
      [&](const engine::TfrxPreparedPages& pages, const std::string& output) {
        const engine::ImageExportResult r = engine::ExportImages(pages, format, engine::ImageSettings{}, output);
        return ExportOutcome{r.ok, r.files, r.error};
      },
      false);
}

// HTML tables, with the template's report name as the title.
int RenderHtml(const engine::RenderRequest& request, bool multipage) {
  return RenderAndExport(
      request,
      [&](const engine::TfrxPreparedPages& pages, const std::string& output) {
        engine::TfrxReport report;
        report.LoadFromFile(request.template_path);
        const engine::HtmlExportResult r = engine::ExportHtmlFiles(pages, &report, output, multipage);
        return ExportOutcome{r.ok, r.files, r.error};
      },
      true);
}

// The pages as one stand-alone HTML5 document titled after the report.
int RenderHtml5(const engine::RenderRequest& request) {
  return RenderAndExport(
      request,
      [&](const engine::TfrxPreparedPages& pages, const std::string& output) {
        engine::TfrxReport report;
        report.EngineOptions.SilentMode = true;
        report.LoadFromFile(request.template_path);
        engine::TfrxHTML5DivExport filter;
        filter.Report = &report;
        filter.FileName = output;
        filter.Outline = report.PreviewOptions.OutlineVisible;  // the report asks for its outline
        if (!engine::ExportPages(pages, filter)) return ExportOutcome{false, {}, "cannot write " + output};
        const std::string errors = report.ErrorsText();
        return ExportOutcome{errors.empty(), {output}, errors};
      },
      true);
}

// One PDF file, titled after the report, with bookmarks when the report has an outline.
int RenderPdf(const engine::RenderRequest& request) {
  return RenderAndExport(
      request,
      [&](const engine::TfrxPreparedPages& pages, const std::string& output) {
        engine::TfrxReport report;
        report.EngineOptions.SilentMode = true;
        report.LoadFromFile(request.template_path);
        engine::PdfSettings settings;
        settings.outline = report.PreviewOptions.OutlineVisible || !pages.Outline.empty();
        settings.title = report.ReportOptions.Name;
        const engine::PdfExportResult r = engine::ExportPdf(pages, settings, output);
        for (const std::string& warning : r.warnings)
          std::fprintf(stderr, "reportserver render: %s: note: %s\n", request.template_path.c_str(), warning.c_str());
        return ExportOutcome{r.ok, r.files, r.error};
      },
      true);
}

}  // namespace

int RunRenderCommand(const std::vector<std::string>& args) {
  RenderOptions options;
  if (const std::string problem = ParseArguments(args, options); !problem.empty()) return UsageError(problem);
  if (options.help) {
    std::fputs(kRenderUsage, stdout);
    return kExitOk;
  }
  engine::RenderRequest& request = options.request;
  if (!FileExists(request.template_path)) return UsageError("no template file " + request.template_path);
  if (!options.database.empty()) {
    db::ConnectionSettings settings;
    if (const std::string problem = ParseConnection(options.database, settings); !problem.empty())
      return UsageError(problem);
    request.database = settings;
  } else {
    request.database = DefaultDatabase(request.template_path);
  }
  // "-o html/invoices.html" works without making the folder first.
  if (const std::string folder = FolderOf(request.output_path); !folder.empty() && !ForceDirectories(folder))
    return UsageError("cannot create the folder " + folder);

  if (options.format == "html") return RenderHtml(request, options.multipage);
  if (options.format == "html5") return RenderHtml5(request);
  if (options.format == "pdf") return RenderPdf(request);
  if (options.format != "fp3") return RenderPictures(request, options.format);
  const engine::RenderResult result = engine::RenderToFp3(request);
  if (!result.ok) {
    std::fprintf(stderr, "reportserver render: %s: %s\n", request.template_path.c_str(), result.error.c_str());
    return kExitFailed;
  }
  std::printf("%s: %zu page%s written to %s\n", request.template_path.c_str(), result.page_count,
              result.page_count == 1 ? "" : "s", request.output_path.c_str());
  return kExitOk;
}

}  // namespace rs::app
