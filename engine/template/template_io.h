// Report templates as XML text (docs/TEMPLATES.md): the root element is TfrxReport.
#pragma once

#include <string>

namespace rs::engine {

class TfrxReport;

// Reads into an empty report; raises ReportError("<source>:<line>: <reason>"). The bytes are the
// XML text, or that text gzip-compressed (compressed_template.h).
void ReadTemplate(TfrxReport& report, const std::string& bytes, const std::string& source_name);
std::string WriteTemplate(const TfrxReport& report);

}  // namespace rs::engine
