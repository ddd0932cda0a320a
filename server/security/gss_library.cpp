/*
 * Binds the GSS-API functions from the shared library once per process and turns its status codes
 * into text. Get() runs BindAll under std::call_once; BindAll opens the library and resolves each
 * function pointer by name. Any failure there becomes a LibraryError whose text is kept and thrown
 * again on every later Get(). StatusText gathers the library's messages for a major and a minor
 * code through AppendStatus.
 */
#include "server/security/gss_library.h"

#include <dlfcn.h>

#include <mutex>

namespace rs::gss {
namespace {

// The library as the process already has it, else loaded; it stays loaded for the process.
void* OpenLibrary() {
  // RTLD_NOLOAD first reuses a copy the process has already loaded; the handle is never closed, so
  // the bound pointers stay valid.
  void* handle = dlopen(Library::kName, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) handle = dlopen(Library::kName, RTLD_NOW);
  if (!handle) throw LibraryError(std::string("Library not found: ") + Library::kName);
  return handle;
}

template <typename Function>
void Bind(void* handle, const char* name, Function*& target) {
  void* address = dlsym(handle, name);
  if (!address) throw LibraryError(std::string("Function not found: ") + Library::kName + "." + name);
  target = reinterpret_cast<Function*>(address);
}

Library BindAll() {
  void* handle = OpenLibrary();
  Library lib{};
  Bind(handle, "gss_acquire_cred_from", lib.acquire_cred_from);
  Bind(handle, "gss_accept_sec_context", lib.accept_sec_context);
  Bind(handle, "gss_set_neg_mechs", lib.set_neg_mechs);
  Bind(handle, "gss_display_name", lib.display_name);
  Bind(handle, "gss_display_status", lib.display_status);
  Bind(handle, "gss_release_buffer", lib.release_buffer);
  Bind(handle, "gss_release_name", lib.release_name);
  Bind(handle, "gss_release_cred", lib.release_cred);
  Bind(handle, "gss_delete_sec_context", lib.delete_sec_context);
  return lib;
}

void AppendStatus(const Library& lib, OM_uint32 code, int type, std::string& text) {
  OM_uint32 context = 0;
  do {
    OM_uint32 minor = 0;
    BufferDesc message;
    // display_status may give one code's text in several parts; context carries the position and
    // returns to 0 after the last part. A failing call ends the loop and keeps the text gathered
    // so far.
    if (lib.display_status(&minor, code, type, nullptr, &context, &message) & kErrorMask) return;
    if (!text.empty()) text += "; ";
    text.append(static_cast<const char*>(message.value), message.length);
    lib.release_buffer(&minor, &message);
  } while (context != 0);
}

}  // namespace

const Library& Library::Get() {
  static std::once_flag once;
  static Library library;
  static std::string error;
  std::call_once(once, [] {
    try {
      library = BindAll();
    } catch (const LibraryError& e) {
      error = e.what();
    }
  });
  // An empty error means the binding succeeded.
  if (!error.empty()) throw LibraryError(error);
  return library;
}

std::string Library::StatusText(OM_uint32 major, OM_uint32 minor) const {
  std::string text;
  AppendStatus(*this, major, kGssCode, text);
  if (minor != 0) AppendStatus(*this, minor, kMechCode, text);
  return text;
}

}  // namespace rs::gss
