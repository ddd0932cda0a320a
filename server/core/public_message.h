// Error texts as clients may see them. The error log keeps the full text; answers to clients
// name the server's files relative to the site folder (the folder holding the configuration
// folder, "conf"), other absolute paths by their last component only, and a database that
// could not be reached as "Error database connection!", without hosts, ports or users.
#pragma once

#include <string>
#include <string_view>

namespace rs {

inline constexpr const char* kDatabaseConnectionError = "Error database connection!";

// site_folder: absolute, ending in "/".
std::string PublicErrorText(std::string_view text, const std::string& site_folder);

// The site folder of the running configuration: the parent of the configuration folder.
std::string SiteFolder();

}  // namespace rs
