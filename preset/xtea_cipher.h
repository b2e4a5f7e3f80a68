// XTEA in 64-bit cipher-feedback mode on bytes in memory. Byte-wise CFB
// keeps the ciphertext exactly as long as the plaintext, and only the
// enciphering direction of the block cipher is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hlv {

// Enciphers one 64-bit block in place: 32 cycles, delta 0x9E3779B9. The two
// halves are little-endian words, block[0..3] and block[4..7].
void XteaEncipherBlock(const uint32_t k[4], uint8_t block[8]);

// Key and initial vector used when none is given.
struct XteaDefaults {
  static constexpr uint32_t KEY[4] = {0x6D2C9A15, 0x3E87F04B, 0xC4195E2A, 0x72B8D06F};
  static constexpr uint8_t IV[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// The feedback register of one direction, a byte at a time: the streams of
// xtea_stream.h and the whole-buffer functions below both run on it.
class XteaCfb {
 public:
  // key: four words or nullptr for XteaDefaults::KEY; iv: 8 bytes or nullptr
  // for XteaDefaults::IV. Both are copied.
  XteaCfb(const uint32_t* key, const uint8_t* iv);

  uint8_t Encipher(uint8_t plain);
  uint8_t Decipher(uint8_t cipher);

 private:
  uint32_t key[4];
  uint8_t reg[8];    // IV, then the last ciphertext block
  unsigned pos = 0;  // next byte within the block
};

std::vector<uint8_t> XteaCfbEncipher(const std::vector<uint8_t>& plain, const uint32_t* key, const uint8_t* iv);
std::vector<uint8_t> XteaCfbDecipher(const uint8_t* cipher, std::size_t size, const uint32_t* key,
                                     const uint8_t* iv);

}  // namespace hlv
