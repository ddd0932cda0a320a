// Where export filters write: output streams opened and freed by name. The file transport
// writes files; a host may plug in its own (memory, archive, ...).
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace rs::engine {

class TfrxIOTransport {
 public:
  virtual ~TfrxIOTransport() = default;
  // A stream for `name`; raises ReportError when it cannot be opened. Valid until FreeStream.
  virtual std::ostream* GetStream(const std::string& name) = 0;
  // Completes and releases a stream from GetStream; raises ReportError when writing failed.
  virtual void FreeStream(std::ostream* stream) = 0;
  // True when everything written lands in one container (an archive, say), where a filter's
  // side folders mean nothing: filters then keep their files next to the main one.
  virtual bool AllInOneContainer() const { return false; }
};

// Binary files, created or truncated.
class TfrxFileTransport final : public TfrxIOTransport {
 public:
  ~TfrxFileTransport() override;
  std::ostream* GetStream(const std::string& name) override;
  void FreeStream(std::ostream* stream) override;

 private:
  std::map<std::ostream*, std::pair<std::string, std::unique_ptr<std::ostream>>> open_;
};

}  // namespace rs::engine
