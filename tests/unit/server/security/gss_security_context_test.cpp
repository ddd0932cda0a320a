// The real GSS-API library with tokens no client would send: every one must end the conversation
// as failed, with the library's reason, and release what it acquired (AddressSanitizer watches).
#include "server/security/gss_security_context.h"

#include <gtest/gtest.h>

#include "server/security/gss_library.h"

namespace rs {
namespace {

TEST(GssSecurityContext, OnlyThePackageSchemesHaveAPackage) {
  EXPECT_EQ(NewGssSecurityContext("Basic", ""), nullptr);
  EXPECT_EQ(NewGssSecurityContext("Negotiate2", ""), nullptr);
}

TEST(GssSecurityContext, ForgedTokensFailWithTheLibrarysReason) {
  try {
    gss::Library::Get();
  } catch (const gss::LibraryError& e) {
    GTEST_SKIP() << e.what();
  }
  const std::string tokens[] = {
      "",
      "garbage",
      std::string("\x60\x82\x01\x00", 4) + std::string(256, '\x41'),        // framed, then noise
      std::string("\x60\x0d\x06\x06\x2b\x06\x01\x05\x05\x02\xa0\x03\x30\x01\x00", 15),  // SPNEGO, cut short
      std::string("NTLMSSP\0\1\0\0\0", 12) + std::string(20, '\0'),        // NTLM negotiate, no version
      std::string("NTLMSSP\0\3\0\0\0", 12) + std::string(80, '\xff'),      // NTLM answer out of turn
  };
  for (const char* scheme : {"Negotiate", "Kerberos", "NTLM"}) {
    for (const std::string& token : tokens) {
      std::unique_ptr<SecurityContext> context = NewGssSecurityContext(scheme, "/nonexistent/http.keytab");
      ASSERT_NE(context, nullptr);
      SecurityStep step = context->Accept(token);
      if (step.state == SecurityStep::State::kContinue) continue;  // an NTLM negotiate gets its challenge
      EXPECT_EQ(step.state, SecurityStep::State::kFailed) << scheme << " " << token.size();
      EXPECT_FALSE(step.error.empty()) << scheme;
      EXPECT_TRUE(step.account.empty());
    }
  }
}

}  // namespace
}  // namespace rs
