/*
 * Hashes a byte string with libcrypto's one-shot digest call, giving 32 raw bytes or 64 lowercase
 * hex characters, and throws when the digest fails.
 */
#include "game/online/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "engine/base/Percent.h"

std::array<std::uint8_t, 32> Sha256(std::string_view data) {
  std::array<std::uint8_t, 32> out{};
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha256(), nullptr) != 1 || length != out.size())
    throw std::runtime_error("SHA-256 failed in libcrypto");
  return out;
}

std::string Sha256Hex(std::string_view data) {
  const auto digest = Sha256(data);
  return bw::HexLower(digest.data(), digest.size());
}
