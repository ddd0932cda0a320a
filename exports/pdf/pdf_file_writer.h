// The body, cross-reference table and trailer of a PDF file (ISO 32000-1, 7.5), written front to
// back in one pass: each object goes out once it is complete and its offset is remembered;
// objects that others point to before they exist (the page tree, fonts, annotations) get their
// numbers in advance with Reserve and are written later.
//
// Errors of the output stream raise std::runtime_error. One writer per file, on one thread.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes/md5.h"

namespace rs::pdf {

class PdfFileWriter {
 public:
  // With `digest`, an MD5 of every byte written is kept (file identifiers that depend only on the
  // content, for reproducible files).
  PdfFileWriter(std::ostream& out, bool digest);

  // "%PDF-" + version and a comment line of bytes above 127, which marks the file as binary.
  void WriteHeader(std::string_view version);

  // A new object number; the object is written later under it.
  int Reserve();
  // "n 0 obj", the body (a dictionary, array or other value), "endobj".
  void WriteObject(int number, std::string_view body);
  // A stream object: `entries` are the dictionary's entries besides /Length (and /Filter, which
  // is added when `compress`); the data is Flate-compressed when `compress`, at zlib's `level`.
  void WriteStream(int number, std::string_view entries, std::string_view data, bool compress, int level = 6);
  // A stream whose data is encoded already: `entries` name its filter themselves.
  void WriteEncodedStream(int number, std::string_view entries, std::string_view data);

  // Writes every reserved object that was never written as null, then the cross-reference table
  // and the trailer naming the catalog, the information dictionary and the file identifier
  // (32 hexadecimal digits).
  void Finish(int root, int info, std::string_view id_hex);

  // The MD5 of the bytes written so far (only with `digest`).
  Md5Digest ContentDigest();
  std::uint64_t Position() const { return position_; }
  int ObjectCount() const { return static_cast<int>(offsets_.size()); }

 private:
  void Write(std::string_view bytes);
  void BeginObject(int number);

  std::ostream& out_;
  bool digest_;
  Md5 md5_;
  std::uint64_t position_ = 0;
  std::vector<std::uint64_t> offsets_;  // by object number - 1; kUnwritten until written
};

}  // namespace rs::pdf
