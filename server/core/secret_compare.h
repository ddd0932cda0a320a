// Comparison of passwords and password digests without telling an attacker, through the time it
// takes, how much of a guess was right.
#pragma once

#include <string_view>

namespace rs {

// True when a and b are equal. The time taken depends on neither the contents nor the length of
// the secret: both sides are hashed to fixed-size digests, which are compared in constant time.
bool SecretsEqual(std::string_view a, std::string_view b);

}  // namespace rs
