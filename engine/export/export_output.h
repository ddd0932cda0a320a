// Where an export filter's bytes go. A filter only appends; the caller decides whether the result
// is kept: Commit makes it final, and an output destroyed without Commit leaves nothing behind,
// so a failed export never leaves a half-written file where a finished one is expected.
// One output serves one export, on one thread.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace rs::engine {

class ExportOutput {
 public:
  virtual ~ExportOutput() = default;
  // Raises ReportError when the bytes cannot be stored (disk full, ...).
  virtual void Write(std::string_view bytes) = 0;
  // Raises ReportError when the output cannot be made final; it is then discarded.
  virtual void Commit() = 0;
  virtual bool Committed() const = 0;
};

// Bytes in memory, for answers sent straight to a client. Bytes() holds what was written; after
// a destruction without Commit nobody can see it anyway.
class MemoryOutput final : public ExportOutput {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  void Commit() override { committed_ = true; }
  bool Committed() const override { return committed_; }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  bool committed_ = false;
};

// A file written through a temporary store beside it ("<path>.part-<pid>-<n>"), renamed onto
// path by Commit (atomic on one file system: readers see the old file or the whole new one).
// Without Commit the temporary file is removed. Raises ReportError when the temporary file cannot
// be created.
class FileOutput final : public ExportOutput {
 public:
  explicit FileOutput(std::string path);
  ~FileOutput() override;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  void Write(std::string_view bytes) override;
  void Commit() override;
  bool Committed() const override { return committed_; }
  const std::string& Path() const { return path_; }
  const std::string& TemporaryPath() const { return temporary_path_; }

 private:
  void Discard();
  std::string path_;
  std::string temporary_path_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
};

}  // namespace rs::engine
