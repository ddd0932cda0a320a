#include "server/security/gss_security_context.h"

#include "server/security/gss_library.h"
#include "server/security/ntlm_version_field.h"

namespace rs {
namespace {

// Mechanism object identifiers, DER contents.
constexpr char kKerberosOid[] = "\x2a\x86\x48\x86\xf7\x12\x01\x02\x02";      // 1.2.840.113554.1.2.2
constexpr char kSpnegoOid[] = "\x2b\x06\x01\x05\x05\x02";                      // 1.3.6.1.5.5.2
constexpr char kNtlmOid[] = "\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a";      // 1.3.6.1.4.1.311.2.2.10

enum class Package { kNegotiate, kKerberos, kNtlm };

bool SchemeIs(std::string_view scheme, std::string_view word) {
  if (scheme.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = scheme[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool IsOid(const gss::OidDesc* oid, const char* der, size_t size) {
  return oid && oid->length == size && std::string_view(static_cast<const char*>(oid->elements), size) ==
                                           std::string_view(der, size);
}

class GssSecurityContext final : public SecurityContext {
 public:
  GssSecurityContext(Package package, std::string keytab)
      : lib_(gss::Library::Get()), package_(package), keytab_(std::move(keytab)) {}

  ~GssSecurityContext() override {
    gss::OM_uint32 minor = 0;
    if (context_) lib_.delete_sec_context(&minor, &context_, nullptr);
    if (credential_) lib_.release_cred(&minor, &credential_);
  }

  SecurityStep Accept(std::string_view token) override {
    SecurityStep step;
    // The NTLM mechanism finds its own acceptor credentials (its user source); given any it
    // refuses them as not being server credentials.
    if (!credential_ && package_ != Package::kNtlm && !AcquireCredentials(step)) return step;
    // Without credentials of its own the library would take any mechanism's token; under the NTLM
    // scheme only NTLM messages go in.
    if (package_ == Package::kNtlm && !token.starts_with(std::string_view("NTLMSSP\0", 8))) {
      step.error = "not an NTLM message";
      return step;
    }
    const std::string padded = NtlmWithVersionField(token);
    if (!padded.empty()) token = padded;
    gss::BufferDesc input{token.size(), const_cast<char*>(token.data())};
    gss::BufferDesc output;
    gss::Name source = nullptr;
    gss::OM_uint32 minor = 0;
    // Every optional output is asked for: the NTLM mechanism writes to some without checking.
    gss::OidDesc* mechanism = nullptr;
    gss::OM_uint32 flags = 0;
    gss::OM_uint32 lifetime = 0;
    gss::Credential delegated = nullptr;
    const gss::OM_uint32 major = lib_.accept_sec_context(&minor, &context_, credential_, &input, nullptr, &source,
                                                         &mechanism, &output, &flags, &lifetime, &delegated);
    if (output.length) step.response.assign(static_cast<const char*>(output.value), output.length);
    gss::OM_uint32 ignored = 0;
    lib_.release_buffer(&ignored, &output);
    if (delegated) lib_.release_cred(&ignored, &delegated);
    if (major & gss::kErrorMask) {
      step.error = lib_.StatusText(major, minor);
    } else if (major & gss::kContinueNeeded) {
      step.state = SecurityStep::State::kContinue;
    } else if (package_ == Package::kNtlm && !IsOid(mechanism, kNtlmOid, sizeof kNtlmOid - 1)) {
      step.error = "not an NTLM conversation";
    } else if (TakeAccount(source, step.account)) {
      step.state = SecurityStep::State::kComplete;
    } else {
      step.error = "the package gave no account name";
    }
    if (source) lib_.release_name(&ignored, &source);
    return step;
  }

 private:
  // Negotiate: SPNEGO credentials that offer Kerberos only; Kerberos: Kerberos credentials. The
  // NTLM mechanism stays out of both: given acceptor credentials it fails, and on that failure
  // path it frees memory it never allocated. Raw NTLM tokens under these schemes then fail cleanly.
  bool AcquireCredentials(SecurityStep& step) {
    gss::OidDesc kerberos{sizeof kKerberosOid - 1, const_cast<char*>(kKerberosOid)};
    gss::OidDesc spnego{sizeof kSpnegoOid - 1, const_cast<char*>(kSpnegoOid)};
    gss::OidSet wanted{1, package_ == Package::kNegotiate ? &spnego : &kerberos};
    gss::KeyValue keytab{"keytab", keytab_.c_str()};
    gss::KeyValueSet store{keytab_.empty() ? 0u : 1u, &keytab};
    gss::OM_uint32 minor = 0;
    gss::OM_uint32 major = lib_.acquire_cred_from(&minor, nullptr, gss::kIndefinite, &wanted, gss::kAccept, &store,
                                                  &credential_, nullptr, nullptr);
    if (!(major & gss::kErrorMask) && package_ == Package::kNegotiate) {
      gss::OidSet offered{1, &kerberos};
      major = lib_.set_neg_mechs(&minor, credential_, &offered);
    }
    if (major & gss::kErrorMask) {
      gss::OM_uint32 ignored = 0;
      if (credential_) lib_.release_cred(&ignored, &credential_);
      credential_ = nullptr;
      step.error = "no service credentials: " + lib_.StatusText(major, minor);
      return false;
    }
    return true;
  }

  bool TakeAccount(gss::Name source, std::string& account) {
    if (!source) return false;
    gss::BufferDesc text;
    gss::OM_uint32 minor = 0;
    if (lib_.display_name(&minor, source, &text, nullptr) & gss::kErrorMask) return false;
    account.assign(static_cast<const char*>(text.value), text.length);
    lib_.release_buffer(&minor, &text);
    // The NTLM mechanism counts the terminating NUL in the name's length.
    while (!account.empty() && account.back() == '\0') account.pop_back();
    return !account.empty();
  }

  const gss::Library& lib_;
  Package package_;
  std::string keytab_;
  gss::Credential credential_ = nullptr;
  gss::Context context_ = nullptr;
};

}  // namespace

std::unique_ptr<SecurityContext> NewGssSecurityContext(std::string_view scheme, const std::string& keytab) {
  Package package;
  if (SchemeIs(scheme, "negotiate")) {
    package = Package::kNegotiate;
  } else if (SchemeIs(scheme, "kerberos")) {
    package = Package::kKerberos;
  } else if (SchemeIs(scheme, "ntlm")) {
    package = Package::kNtlm;
  } else {
    return nullptr;
  }
  return std::make_unique<GssSecurityContext>(package, keytab);
}

}  // namespace rs
