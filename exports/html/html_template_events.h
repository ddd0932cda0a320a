// The callbacks through which a host (the report server) supplies the frame page, the navigator
// and the toolbar of an HTML result. Both HTML filters (the table filter and the layered one)
// call them on the exporting thread; each returns its text in the last argument. An unset
// callback means "no text from the host".
#pragma once

#include <functional>
#include <string>

namespace rs::engine {

// Navigator page: report name (URL-encoded), one file per page, pictures next to the main file,
// the page file prefix, the page count.
using TfrxHTMLExportGetNavTemplate =
    std::function<void(const std::string& ReportName, bool Multipage, bool PicsInSameFolder,
                       const std::string& Prefix, int TotalPages, std::string& Template)>;

// Main (frame) page: title, frame folder (with forward slashes), one file per page, navigator.
using TfrxHTMLExportGetMainTemplate =
    std::function<void(const std::string& Title, const std::string& FrameFolder, bool Multipage,
                       bool Navigator, std::string& Template)>;

// Toolbar written at the top of a page document: current page (1-based), page count, one file
// per page, navigator.
using TfrxHTMLExportGetToolbarTemplate =
    std::function<void(int CurrentPage, int TotalPages, bool Multipage, bool Navigator, std::string& Template)>;

}  // namespace rs::engine
