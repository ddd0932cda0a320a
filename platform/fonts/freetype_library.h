// A FreeType library instance. FreeType requires that faces are created and destroyed one at a
// time per library, so those two operations go through Lock().
#pragma once

#include <mutex>

struct FT_LibraryRec_;

namespace rs {

class FreeTypeLibrary {
 public:
  FreeTypeLibrary();  // throws FontError
  ~FreeTypeLibrary();
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

  FT_LibraryRec_* Handle() const { return library_; }
  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }

 private:
  FT_LibraryRec_* library_ = nullptr;
  std::mutex mutex_;
};

}  // namespace rs
