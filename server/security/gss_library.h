// The system's GSS-API library (MIT Kerberos, libgssapi_krb5.so.2), which carries the server side
// of the Negotiate, Kerberos and NTLM log-on conversations (NTLM through the gss-ntlmssp
// mechanism it loads as a plug-in).
//
// The library is loaded at first use with dlopen, not linked, so a server without it runs and
// only the Windows log-on fails. The types below are the C bindings' own layout (RFC 2744);
// everything else stays opaque.
//
// Thread safety: Get() binds once (std::call_once); the function pointers never change after.
// A failed binding is remembered and reported again on every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace rs::gss {

using OM_uint32 = uint32_t;
struct gss_name_struct;
struct gss_ctx_id_struct;
struct gss_cred_id_struct;
using Name = gss_name_struct*;
using Context = gss_ctx_id_struct*;
using Credential = gss_cred_id_struct*;

struct BufferDesc {
  size_t length = 0;
  void* value = nullptr;
};
struct OidDesc {
  OM_uint32 length;
  void* elements;
};
struct OidSet {
  size_t count;
  OidDesc* elements;
};
struct KeyValue {
  const char* key;
  const char* value;
};
struct KeyValueSet {
  OM_uint32 count;
  KeyValue* elements;
};

constexpr OM_uint32 kComplete = 0;
constexpr OM_uint32 kContinueNeeded = 1;         // GSS_S_CONTINUE_NEEDED, a supplementary bit
constexpr OM_uint32 kErrorMask = 0xffff0000u;    // routine and calling errors
constexpr OM_uint32 kAccept = 2;                 // GSS_C_ACCEPT
constexpr OM_uint32 kIndefinite = 0xffffffffu;   // GSS_C_INDEFINITE
constexpr int kGssCode = 1;                      // GSS_C_GSS_CODE
constexpr int kMechCode = 2;                     // GSS_C_MECH_CODE

// Raised when the library or one of its functions cannot be bound; the texts are
// "Library not found: " + library, "Function not found: " + library + "." + function.
class LibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Library {
  static constexpr const char* kName = "libgssapi_krb5.so.2";

  // The bound library; throws LibraryError.
  static const Library& Get();

  OM_uint32 (*acquire_cred_from)(OM_uint32*, Name, OM_uint32, OidSet*, int, const KeyValueSet*, Credential*,
                                 OidSet**, OM_uint32*);
  OM_uint32 (*accept_sec_context)(OM_uint32*, Context*, Credential, BufferDesc*, void* bindings, Name*,
                                  OidDesc**, BufferDesc*, OM_uint32*, OM_uint32*, Credential*);
  OM_uint32 (*set_neg_mechs)(OM_uint32*, Credential, const OidSet*);
  OM_uint32 (*display_name)(OM_uint32*, Name, BufferDesc*, OidDesc**);
  OM_uint32 (*display_status)(OM_uint32*, OM_uint32, int, OidDesc*, OM_uint32*, BufferDesc*);
  OM_uint32 (*release_buffer)(OM_uint32*, BufferDesc*);
  OM_uint32 (*release_name)(OM_uint32*, Name*);
  OM_uint32 (*release_cred)(OM_uint32*, Credential*);
  OM_uint32 (*delete_sec_context)(OM_uint32*, Context*, BufferDesc*);

  // The library's text for a major status and its mechanism's minor status.
  std::string StatusText(OM_uint32 major, OM_uint32 minor) const;
};

}  // namespace rs::gss
