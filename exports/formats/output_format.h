// The output formats: one descriptor row per format, in one table (format_table.cpp) that both
// the server (format parameter, configuration section, result file, content type) and
// `reportserver render` (--format) choose from. docs/ARCHITECTURE.md, "Adding an output format",
// says how a new format gets its row.
//
// A row describes what the clients and the configuration know of a format (its names, request
// code, section, extension, content type rule, kind); its writer reads the format's settings into
// the format's own settings struct and writes the files. A format whose writer is not built yet
// has a row without writer: requests for it fall back as for a format that is switched off.
//
// Thread safety: the table is built once, on first use, and read-only afterwards.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/export/export_result.h"
#include "exports/formats/export_job.h"
#include "exports/formats/format_code.h"
#include "exports/formats/format_settings.h"

namespace rs::engine {

enum class FormatKind {
  kGrid,            // laid into the export grid (exports/matrix): HTML tables, spreadsheets, text
  kCanvas,          // each object where it is printed, drawn or placed: layered HTML, PDF, SVG
  kPicturePerPage,  // each page drawn into a picture
  kPreparedReport,  // the prepared pages themselves, in the engine's own format
};

// Writes one export; never raises: failures are in the result's errors.
using FormatExport = std::function<ExportResult(const ExportJob& job)>;

// A format's writer: reads the format's settings (a null source gives the writer's stand-alone
// defaults, the settings struct's own) and returns the export bound to them. Reading throws for a
// malformed setting (a number that is none), which fails that export only.
struct FormatWriter {
  std::function<FormatExport(const FormatSettingsSource* settings)> configure;

  explicit operator bool() const { return static_cast<bool>(configure); }
};

// The writer of a format whose settings struct `read` returns and `write` takes:
//   Settings read(const FormatSettingsSource&);
//   ExportResult write(const ExportJob&, const Settings&);
template <typename Read, typename Write>
FormatWriter MakeWriter(Read read, Write write) {
  using Settings = std::decay_t<std::invoke_result_t<Read, const FormatSettingsSource&>>;
  return {[read, write](const FormatSettingsSource* source) -> FormatExport {
    Settings settings = source ? read(*source) : Settings{};
    return [settings = std::move(settings), write](const ExportJob& job) { return write(job, settings); };
  }};
}

struct OutputFormat {
  const char* name = "";                   // `render --format` and messages: "pdf", "html5"
  std::optional<TfrxServerFormat> code;    // its request code; none: the server does not offer it
  std::vector<std::string> request_names;  // format= values that select it (compared in lower case)
  const char* section = "";                // its settings: server.exports.<section>.*
  FormatKind kind = FormatKind::kGrid;
  const char* summary = "";                // one line for `render --help`
  bool browser_result = false;             // HTML shown through the host's index page, written as its index file
  bool always_on = false;                  // has no `active` setting: always available
  const char* extension = "";              // of the result file, without dot
  const char* extension_setting = nullptr; // a setting that names the extension instead
  const char* fixed_mime = nullptr;        // the content type whatever the configuration says;
                                           // otherwise the section's `mimetype` setting
  FormatWriter writer;                     // empty until the format's writer is built
};

class OutputFormats {
 public:
  explicit OutputFormats(std::vector<OutputFormat> rows) : rows_(std::move(rows)) {}

  // The formats of this build (format_table.cpp).
  static const OutputFormats& BuiltIn();

  const std::vector<OutputFormat>& Rows() const { return rows_; }
  const OutputFormat* ByCode(TfrxServerFormat code) const;
  // A row offered to requests whose request names hold `value` (any case); null for none.
  const OutputFormat* ByRequestName(std::string_view value) const;
  // A row with a writer by its name (any case), for the command line; null for none.
  const OutputFormat* ByName(std::string_view name) const;

 private:
  std::vector<OutputFormat> rows_;
};

}  // namespace rs::engine
