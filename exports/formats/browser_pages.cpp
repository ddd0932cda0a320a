/*
 * Names an HTML result's documents relative to the result's folder, and records in the result both
 * the document that answers the request and the one the host's index page frames.
 */
#include "exports/formats/browser_pages.h"

#include "engine/export/export_filter.h"
#include "platform/file_names.h"

namespace rs::engine {

std::string ResultDocuments::Body(bool multipage, bool navigator) const {
  // One file per page shows page 1 whether or not there is a navigator; otherwise a navigator
  // shows main.html, so the prefix "index." gives "index.main.html".
  if (multipage) return page_prefix + "1.html";
  return navigator ? page_prefix + "main.html" : single;
}

ResultDocuments TableResultDocuments(const std::string& index_file, bool pics_in_same_folder) {
  // The names the table writer derives its files from (its storage prefix).
  const std::string prefix =
      pics_in_same_folder ? ChangeFileExt(index_file, ".") : ChangeFileExt(index_file, ".files") + "/";
  return {prefix, index_file};
}

ResultDocuments LayeredResultDocuments(const std::string& index_file) { return {"index.", index_file}; }

void NameBrowserDocuments(const std::string& file_name, const ResultDocuments& documents, bool multipage,
                          bool navigator, ExportResult& result) {
  const std::string folder = FolderPart(file_name);
  // Multipage without a navigator answers with page 1: folder "out/" and prefix "index." give
  // "out/index.1.html".
  const bool first_page = !navigator && multipage;
  result.document = folder + (first_page ? documents.page_prefix + "1.html" : documents.single);
  result.shown_document = folder + documents.Body(multipage, navigator);
}

}  // namespace rs::engine
