/*
 * Turns the block cipher into a byte-by-byte stream cipher through one 8-byte register. Both
 * directions encipher the register at each block start, XOR a byte with it and leave the
 * ciphertext byte in its place, so writer and reader hold the same register after the same bytes.
 * The whole-buffer functions make a new XteaCfb per call and so start again from the IV.
 */
#include "preset/xtea_cipher.h"

#include <cstring>

namespace hlv {

namespace {

constexpr uint32_t XTEA_DELTA = 0x9E3779B9;
constexpr int XTEA_CYCLES = 32;
constexpr unsigned BLOCK_SIZE = 8;

uint32_t LoadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreWord(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

void XteaEncipherBlock(const uint32_t k[4], uint8_t block[8]) {
  uint32_t y = LoadWord(block);
  uint32_t z = LoadWord(block + 4);
  uint32_t sum = 0;
  for (int i = 0; i < XTEA_CYCLES; ++i) {
    // The running sum picks the key word: in the first cycle it is 0 here, giving k[0], then
    // 0x9E3779B9 below, giving k[3]; the second cycle starts with k[1].
    y += (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]);
    sum += XTEA_DELTA;
    z += (((y << 4) ^ (y >> 5)) + y) ^ (sum + k[(sum >> 11) & 3]);
  }
  StoreWord(block, y);
  StoreWord(block + 4, z);
}

XteaCfb::XteaCfb(const uint32_t* key, const uint8_t* iv) {
  // The size comes from the member array, 16 bytes; the parameter of the same name is only a
  // pointer.
  std::memcpy(this->key, key ? key : XteaDefaults::KEY, sizeof this->key);
  std::memcpy(reg, iv ? iv : XteaDefaults::IV, BLOCK_SIZE);
}

uint8_t XteaCfb::Encipher(uint8_t plain) {
  // The register advances only when a byte of a new block comes, so a
  // stream that stops at a block boundary stays in step with its reader.
  if (pos == 0) XteaEncipherBlock(key, reg);
  reg[pos] ^= plain;
  const uint8_t cipher = reg[pos];
  pos = (pos + 1) % BLOCK_SIZE;
  return cipher;
}

uint8_t XteaCfb::Decipher(uint8_t cipher) {
  if (pos == 0) XteaEncipherBlock(key, reg);
  const uint8_t plain = reg[pos] ^ cipher;
  // Must follow the XOR, which still needs the old register byte.
  reg[pos] = cipher;
  pos = (pos + 1) % BLOCK_SIZE;
  return plain;
}

std::vector<uint8_t> XteaCfbEncipher(const std::vector<uint8_t>& plain, const uint32_t* key, const uint8_t* iv) {
  XteaCfb cfb(key, iv);
  std::vector<uint8_t> cipher(plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) cipher[i] = cfb.Encipher(plain[i]);
  return cipher;
}

std::vector<uint8_t> XteaCfbDecipher(const uint8_t* cipher, std::size_t size, const uint32_t* key,
                                     const uint8_t* iv) {
  XteaCfb cfb(key, iv);
  std::vector<uint8_t> plain(size);
  for (std::size_t i = 0; i < size; ++i) plain[i] = cfb.Decipher(cipher[i]);
  return plain;
}

}  // namespace hlv
