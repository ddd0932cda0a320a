/*
 * Implements the render command in three stages. ParseArguments fills RenderOptions from the words
 * after "render". RunRenderCommand then checks the template, takes the database from --database or
 * DefaultDatabase, and makes the output folder. RenderAndExport prepares the report into a
 * temporary FP3 file beside the output, then either renames that file into place or reads it back
 * and hands it, with the template, to the chosen format's writer. Usage problems return 2 through
 * UsageError; failures to prepare or write return 1.
 */
#include "app/render_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/render.h"
#include "exports/formats/output_format.h"
#include "platform/file_names.h"
#include "platform/file_system.h"

namespace rs::app {
namespace {

const char kRenderUsageHead[] =
    "Usage: reportserver render TEMPLATE -o OUT [--format FORMAT] [--var NAME=VALUE ...]\n"
    "                           [--database CONNECTION] [--multipage] [--pages RANGE]\n"
    "                           [--file-cache MB]\n"
    "\n"
    "Prepares the report template TEMPLATE and writes the prepared report to OUT.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT        the file to write\n"
    "  --format FORMAT         the output format, one of:\n";

const char kRenderUsageTail[] =
    "  --multipage             with html: one file per page in report.files/, and\n"
    "                          OUT a frame set with a page navigator\n"
    "  --pages RANGE           the pages to export, e.g. 1-100 or 1,3,5-7 (default: all);\n"
    "                          the prepared report (fp3) always has every page\n"
    "  --file-cache MB         keeps at most MB megabytes of prepared pages, and of each\n"
    "                          dataset's rows, in memory and the rest in temporary files\n"
    "                          (default: the template's EngineOptions.UseFileCache and MaxMemSize)\n"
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

// The formats this build can write, from the format table.
std::vector<const engine::OutputFormat*> WritableFormats() {
  std::vector<const engine::OutputFormat*> formats;
  for (const engine::OutputFormat& f : engine::OutputFormats::BuiltIn().Rows())
    if (f.writer) formats.push_back(&f);
  return formats;
}

std::string RenderUsage() {
  std::string usage = kRenderUsageHead;
  for (const engine::OutputFormat* f : WritableFormats()) {
    std::string line = "                            ";
    // Pads the format name to column 8 before its summary: "html" gets 4 spaces, and an 8-letter
    // name gets 1.
    line.append(f->name).append(std::max<size_t>(1, 8 - std::strlen(f->name)), ' ').append(f->summary);
    usage.append(line).append(1, '\n');
  }
  return usage + kRenderUsageTail;
}

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct RenderOptions {
  engine::RenderRequest request;
  // This is the format when --format is absent; ByName returns null for an unknown name, and
  // ParseArguments reports that.
  const engine::OutputFormat* format = engine::OutputFormats::BuiltIn().ByName("fp3");
  std::string database;  // CONNECTION as given; empty for the default
  bool multipage = false;
  std::string pages;  // RANGE as given; empty for all
  bool help = false;
};

int UsageError(const std::string& problem) {
  // Prints the problem, then the full usage, including the current list of writable formats.
  std::fprintf(stderr, "reportserver render: %s\n\n%s", problem.c_str(), RenderUsage().c_str());
  return kExitUsage;
}

// Splits "--name=value" and "--name value"; false when the option has no value.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name, std::string& value) {
  const std::string& arg = args[i];
  // The inline form needs the name followed directly by '='. Otherwise the next argument is taken
  // as the value, even when it starts with '-', and i moves past it so the loop does not see it
  // again.
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  if (i + 1 >= args.size()) return false;
  value = args[++i];
  return true;
}

bool IsOption(const std::string& arg, const std::string& name) {
  // Matches "--var" and "--var=..." but not "--variable".
  return arg == name || arg.rfind(name + "=", 0) == 0;
}

std::string UnknownFormat(const std::string& name) {
  std::string known;
  for (const engine::OutputFormat* f : WritableFormats()) known.append(known.empty() ? "" : ", ").append(f->name);
  return "unknown format \"" + name + "\" (known: " + known + ")";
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
      // An empty value, as in "--output=", is refused like a missing one.
      if (!TakeValue(args, i, arg == "-o" ? "-o" : "--output", value) || value.empty()) return arg + " needs a file name";
      options.request.output_path = value;
    } else if (IsOption(arg, "--format")) {
      if (!TakeValue(args, i, "--format", value)) return "--format needs a format name";
      options.format = engine::OutputFormats::BuiltIn().ByName(value);
      if (!options.format) return UnknownFormat(value);
    } else if (IsOption(arg, "--var")) {
      if (!TakeValue(args, i, "--var", value)) return "--var needs NAME=VALUE";
      const size_t eq = value.find('=');
      // eq == 0 refuses an empty name such as "=x". An empty value as in "NAME=" is allowed, and
      // only the first '=' splits, so "a=b=c" sets a to "b=c".
      if (eq == std::string::npos || eq == 0) return "--var " + value + ": expected NAME=VALUE";
      options.request.variables.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else if (IsOption(arg, "--database")) {
      if (!TakeValue(args, i, "--database", value) || value.empty()) return "--database needs a connection";
      options.database = value;
    } else if (IsOption(arg, "--pages")) {
      if (!TakeValue(args, i, "--pages", value) || value.empty()) return "--pages needs a page range";
      // Only the characters are checked here; the structure of the range is passed on through
      // ExportJob.page_range.
      if (value.find_first_not_of("0123456789,- ") != std::string::npos)
        return "--pages " + value + ": expected pages and ranges such as 1-100 or 1,3,5-7";
      options.pages = value;
    } else if (IsOption(arg, "--file-cache")) {
      // Allowing at most 6 digits keeps std::stoi within int range, and values below 1 are
      // refused: "--file-cache=64" sets 64, while "--file-cache=0" fails.
      if (!TakeValue(args, i, "--file-cache", value) || value.empty() ||
          value.find_first_not_of("0123456789") != std::string::npos || value.size() > 6 || std::stoi(value) < 1)
        return "--file-cache needs a number of megabytes (1 or more)";
      options.request.file_cache_mb = std::stoi(value);
    } else if (arg == "--multipage") {
      options.multipage = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else {
      positional.push_back(arg);
    }
  }
  // Help succeeds even without a template or output, but an option rejected earlier in the loop
  // still fails.
  if (options.help) return {};
  if (positional.empty()) return "no template given";
  if (positional.size() > 1) return "one template at a time (got " + positional[1] + " too)";
  options.request.template_path = positional[0];
  if (options.request.output_path.empty()) return "no output file given (-o OUT)";
  return {};
}

// "sqlite3:PATH", "postgresql:CONNINFO" or "odbc:CONNECTION-STRING"; the reason when it is none.
std::string ParseConnection(const std::string& text, db::ConnectionSettings& out) {
  // Only the first colon separates the backend, so "odbc:Driver=X;Server=db:1433" keeps
  // "Driver=X;Server=db:1433" as the connection string.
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

// The folder of a path given on the command line, "./" for a bare file name.
std::string FolderOf(const std::string& path) {
  const std::string folder = LocalFolderPart(path);
  // For example, "report.fr3" gives "./", so the default database is looked for at
  // "./../data/demo.sqlite".
  return folder.empty() ? std::string("./") : folder;
}

// The demo database of the site the template belongs to, else the one of this build's source tree.
std::optional<db::ConnectionSettings> DefaultDatabase(const std::string& template_path) {
  // Candidates are tried in order and the first existing file wins; template "site/reports/a.fr3"
  // first tries "site/reports/../data/demo.sqlite". If neither exists, the request gets no
  // database.
  for (const std::string& candidate : {FolderOf(template_path) + "../data/demo.sqlite",
                                       ProgramFolder() + "../../site/data/demo.sqlite"}) {
    if (FileExists(candidate)) return db::ConnectionSettings{"sqlite3", candidate};
  }
  return std::nullopt;
}

// Prepares into a temporary prepared report beside the output, has the format's writer (with its
// stand-alone settings) write the output from it, and prints what was written.
int RenderAndExport(engine::RenderRequest request, const engine::OutputFormat& format, bool multipage,
                    const std::string& page_range) {
  const std::string output = request.output_path;
  // The temporary name sits beside the output, so the fp3 case can rename it into place.
  // request.output_path keeps this name from here on, so the final unlink targets it.
  request.output_path = output + ".preparing.fp3";
  const engine::ExportResult prepared = engine::RenderToFp3(request);
  engine::ExportResult exported;
  // The chosen format is compared by identity with the table's fp3 entry.
  if (prepared.ok() && &format == engine::OutputFormats::BuiltIn().ByName("fp3")) {
    // The prepared report is the output: no need to read its pages back.
    if (rename(request.output_path.c_str(), output.c_str()) == 0) {
      exported.files.push_back(output);
      exported.document = output;
    } else {
      exported.errors.push_back("cannot write " + output + ": " + std::strerror(errno));
    }
  } else if (prepared.ok()) {
    try {
      const std::optional<std::string> bytes = ReadWholeFile(request.output_path);
      if (!bytes) throw std::runtime_error("cannot read " + request.output_path);
      // The template gives the title and the report's options; its errors stay with the writer.
      engine::TfrxReport report;
      report.LoadFromFile(request.template_path);
      report.EngineOptions.SilentMode = true;
      // The pages read back keep to the same memory as while they were prepared.
      const engine::TfrxEngineOptions& options = report.EngineOptions;
      // file_cache_mb is an optional: any given value turns the file cache on; otherwise the
      // template's UseFileCache decides.
      const bool file_cache = request.file_cache_mb || options.UseFileCache;
      // Uses the given megabytes, else MaxMemSize, raised to at least 1. For example, --file-cache
      // 64 gives 64 << 20 = 67108864 bytes below; without a file cache the limit passed is 0.
      const size_t megabytes = static_cast<size_t>(std::max(request.file_cache_mb.value_or(options.MaxMemSize), 1));
      engine::TfrxPreparedPages pages;
      pages.SetMemoryLimit(file_cache ? megabytes << 20 : 0, options.TempDir);
      pages.LoadSavedStream(*bytes);  // this process saved it a moment ago
      engine::ExportJob job;
      job.page_range = page_range;
      job.use_file_cache = file_cache;
      job.pages = &pages;
      job.report = &report;
      job.file_name = output;
      job.prepared_bytes = &*bytes;
      job.view.multipage = job.view.navigator = multipage;
      // The job's pointers refer to the pages, report and bytes in this block, which outlive the
      // writer call.
      exported = format.writer.configure(nullptr)(job);
    } catch (const std::exception& e) {
      exported.errors.push_back(e.what());
    }
  }
  // Runs on every path, so the temporary FP3 is not left behind after a failed preparation or
  // export.
  unlink(request.output_path.c_str());
  if (!prepared.ok() || !exported.ok()) {
    std::fprintf(stderr, "reportserver render: %s: %s\n", request.template_path.c_str(),
                 (!prepared.ok() ? prepared : exported).FirstError().c_str());
    return kExitFailed;
  }
  std::printf("%s: %zu page%s written to %s%s\n", request.template_path.c_str(), prepared.page_count,
              prepared.page_count == 1 ? "" : "s", exported.document.c_str(),
              exported.files.size() > 1 ? " and following" : "");
  return kExitOk;
}

}  // namespace

int RunRenderCommand(const std::vector<std::string>& args) {
  RenderOptions options;
  if (const std::string problem = ParseArguments(args, options); !problem.empty()) return UsageError(problem);
  if (options.help) {
    std::fputs(RenderUsage().c_str(), stdout);
    return kExitOk;
  }
  engine::RenderRequest& request = options.request;
  // A missing template is a usage error (2), not a failed report.
  if (!FileExists(request.template_path)) return UsageError("no template file " + request.template_path);
  if (!options.database.empty()) {
    db::ConnectionSettings settings;
    if (const std::string problem = ParseConnection(options.database, settings); !problem.empty())
      return UsageError(problem);
    // An explicit --database replaces the default search entirely; a malformed one stops here with
    // status 2.
    request.database = settings;
  } else {
    request.database = DefaultDatabase(request.template_path);
  }
  // "-o html/invoices.html" works without making the folder first.
  if (const std::string folder = FolderOf(request.output_path); !folder.empty() && !ForceDirectories(folder))
    return UsageError("cannot create the folder " + folder);

  return RenderAndExport(request, *options.format, options.multipage, options.pages);
}

}  // namespace rs::app
