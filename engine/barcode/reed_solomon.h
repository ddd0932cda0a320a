// Reed-Solomon error correction over GF(256) with the primitive polynomial x^8+x^4+x^3+x^2+1
// (0x11D) and generator roots α^0 .. α^(n-1), as QR codes use it (ISO/IEC 18004, 7.5.2).
#pragma once

#include <cstdint>
#include <vector>

namespace rs::engine {

// The `ec_count` error correction codewords of `data` (1 <= ec_count <= 255).
std::vector<std::uint8_t> ReedSolomonRemainder(const std::vector<std::uint8_t>& data, int ec_count);

}  // namespace rs::engine
