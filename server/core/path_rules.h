// Rules for names from requests that become paths under the document root or reports folder.
#pragma once

#include <string>
#include <string_view>

namespace rs {

// True when a "/" or "\" separated component is ".." (the name would leave its folder).
bool EscapesRoot(std::string_view name);

// True for "/x", "\x" and drive paths such as "C:\x" or "C:/x".
bool IsAbsolutePath(std::string_view name);

// "\" turned into "/" and leading separators dropped: a name relative to the document root.
std::string RootRelative(std::string_view name);

}  // namespace rs
