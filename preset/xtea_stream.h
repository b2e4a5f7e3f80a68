// XTEA in 64-bit cipher-feedback mode (xtea_cipher.h) as a pair of wx filter
// streams.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/stream.h>

#include "preset/xtea_cipher.h"

namespace hlv {

// Enciphers everything written to it and passes it to `below`, one full block
// at a time. The last partial block goes out on Close() or at destruction,
// whichever comes first; `below` must outlive both. A failure below sticks:
// later writes are refused.
class XteaOutputStream : public wxFilterOutputStream {
 public:
  // key: four words or nullptr for XteaDefaults::KEY; iv: 8 bytes or nullptr
  // for XteaDefaults::IV. Both are copied.
  explicit XteaOutputStream(wxOutputStream& below, const uint32_t* key = nullptr,
                            const uint8_t* iv = nullptr);
  ~XteaOutputStream() override;

  // Writes the final partial block. Safe to call more than once; returns
  // whether the stream is still error-free. Writes after Close() fail.
  bool Close() override;

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override;

 private:
  bool FlushBlock(size_t count);

  XteaCfb cfb;
  uint8_t block[8];  // ciphertext of the block being built
  unsigned pos = 0;  // next byte within the block
  bool closed = false;
};

// Deciphers what it reads from `below`. A short read below is taken as the
// final block; once it is used up the stream reports wxSTREAM_EOF.
class XteaInputStream : public wxFilterInputStream {
 public:
  explicit XteaInputStream(wxInputStream& below, const uint32_t* key = nullptr,
                           const uint8_t* iv = nullptr);
  ~XteaInputStream() override;

  // The filter base would peek at the ciphertext; peek at the plaintext.
  char Peek() override;

 protected:
  size_t OnSysRead(void* buffer, size_t size) override;

 private:
  XteaCfb cfb;
  uint8_t block[8];  // ciphertext read for the current block
  unsigned pos = 0;  // next byte within the block
  unsigned count = 0;  // bytes the last block read delivered
};

}  // namespace hlv
