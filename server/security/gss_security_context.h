// The log-on conversation through the system's GSS-API library: credentials of the service
// (from the keytab, or the NTLM mechanism's user source) are acquired when the conversation
// starts, and they and the security context are released when it ends, whichever way.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "server/security/security_context.h"

namespace rs {

// The factory for the real library (SecurityContextFactory).
std::unique_ptr<SecurityContext> NewGssSecurityContext(std::string_view scheme, const std::string& keytab);

}  // namespace rs
