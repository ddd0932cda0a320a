/*
 * Implements FileOutput. Bytes go to a temporary file that is created exclusively and named from
 * the path, the process id and a counter kept per process. Commit closes that file and renames it
 * onto the path. A failure, or destruction before Commit, removes the temporary file.
 */
#include "engine/export/export_output.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/report_error.h"

namespace rs::engine {
namespace {

std::string TemporaryPathFor(const std::string& path) {
  // The atomic counter keeps names distinct for outputs made in one process, even across threads;
  // the pid keeps processes apart.
  static std::atomic<unsigned> counter{0};
  return path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

std::string SystemError() { return std::strerror(errno); }

}  // namespace

FileOutput::FileOutput(std::string path) : path_(std::move(path)), temporary_path_(TemporaryPathFor(path_)) {
  file_ = std::fopen(temporary_path_.c_str(), "wbx");  // x: never open someone else's file
  if (!file_) throw ReportError("cannot create " + temporary_path_ + ": " + SystemError());
}

FileOutput::~FileOutput() {
  if (!committed_) Discard();
}

void FileOutput::Write(std::string_view bytes) {
  if (!file_) throw ReportError("cannot write " + path_ + ": the output is closed");
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    throw ReportError("cannot write " + temporary_path_ + ": " + SystemError());
}

void FileOutput::Commit() {
  // A second Commit does nothing.
  if (committed_) return;
  if (!file_) throw ReportError("cannot write " + path_ + ": the output is closed");
  std::FILE* file = file_;
  // file_ is cleared before fclose, so the Discard after a failed close does not close the file a
  // second time.
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    const std::string why = SystemError();
    Discard();
    throw ReportError("cannot write " + temporary_path_ + ": " + why);
  }
  if (std::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
    const std::string why = SystemError();
    Discard();
    throw ReportError("cannot write " + path_ + ": " + why);
  }
  // Set only after the rename succeeds, so every earlier failure leaves the destructor to discard.
  committed_ = true;
}

void FileOutput::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::remove(temporary_path_.c_str());
}

}  // namespace rs::engine
