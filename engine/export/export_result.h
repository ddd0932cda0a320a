// ExportResult: what writing a report's output produced, handed up unchanged from the writer to
// whoever asked for it: the command line prints it, the report run keeps it, the server answers
// with it. Paths are as the writer was given them (full paths for the server's session folders).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rs::engine {

struct ExportResult {
  std::vector<std::string> files;   // every file written, in order
  std::string document;             // the file to answer with (or show): one of files, or the index file
  std::string shown_document;       // HTML in the browser: the document the index page frames
  std::string mime;                 // the content type; empty: it goes by the document's extension
  std::string title;                // the report's title, where the writer knows it
  std::vector<std::string> errors;  // what failed; empty when the output is complete
  std::size_t page_count = 0;       // pages prepared, where the producer knows them

  bool ok() const { return errors.empty(); }
  // The first error, or "" when there is none.
  std::string FirstError() const { return errors.empty() ? std::string() : errors.front(); }
};

}  // namespace rs::engine
