// Runs a check script with Debian's python (/usr/bin/python3), for tests that open written files
// with the readers users have (xlrd, olefile, msoffcrypto-tool). The script gets the arguments;
// its exit status and output come back. `module` is imported first: when that fails the reader
// is missing and the caller skips with a reason.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace rs::test {

struct ReaderResult {
  bool available = false;  // the module could be imported
  int status = -1;
  std::string output;      // stdout and stderr
};

inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

inline ReaderResult RunReaderScript(const std::string& module, const std::string& script,
                                    const std::vector<std::string>& args) {
  ReaderResult r;
  const std::string probe = "/usr/bin/python3 -c " + ShellQuote("import " + module) + " > /dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) return r;
  r.available = true;
  std::string command = "/usr/bin/python3 -c " + ShellQuote(script);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace rs::test
