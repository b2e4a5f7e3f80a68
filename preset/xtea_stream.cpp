/*
 * Uses XTEA as a keystream generator in both directions: the register is enciphered at the start
 * of each block, and XORing it with the data gives ciphertext or plaintext. The ciphertext then
 * replaces the register, so each block depends on the one before and both sides need the same key,
 * IV and byte order. The position within the block survives between calls, so data may be split
 * anywhere.
 */
#include "preset/xtea_stream.h"

#include <cstring>

namespace hlv {

namespace {

constexpr uint32_t XTEA_DELTA = 0x9E3779B9;
constexpr int XTEA_CYCLES = 32;
constexpr unsigned BLOCK_SIZE = 8;

// Built with shifts rather than a cast, so the result is the same on any host: bytes 01 02 00 00
// give 0x0201.
uint32_t LoadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreWord(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

void CopySettings(const uint32_t* key, const uint8_t* iv, uint32_t keyOut[4], uint8_t regOut[8]) {
  std::memcpy(keyOut, key ? key : XteaDefaults::KEY, 4 * sizeof(uint32_t));
  std::memcpy(regOut, iv ? iv : XteaDefaults::IV, BLOCK_SIZE);
}

}  // namespace

void XteaEncipherBlock(const uint32_t k[4], uint8_t block[8]) {
  uint32_t y = LoadWord(block);
  uint32_t z = LoadWord(block + 4);
  uint32_t sum = 0;
  // The sum must grow between the two half steps, because each picks its key word from the current
  // sum. In the first cycle y uses k[0] (sum is 0) and z uses k[3].
  for (int i = 0; i < XTEA_CYCLES; ++i) {
    y += (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]);
    sum += XTEA_DELTA;
    z += (((y << 4) ^ (y >> 5)) + y) ^ (sum + k[(sum >> 11) & 3]);
  }
  StoreWord(block, y);
  StoreWord(block + 4, z);
}

// ---------------------------------------------------------------------------

XteaOutputStream::XteaOutputStream(wxOutputStream& below, const uint32_t* key, const uint8_t* iv)
    : wxFilterOutputStream(below) {
  CopySettings(key, iv, this->key, reg);
  std::memset(block, 0, sizeof block);
}

// The result of Close() is dropped here, so a caller that must know whether the last bytes arrived
// has to call it first.
XteaOutputStream::~XteaOutputStream() {
  Close();
}

bool XteaOutputStream::FlushBlock(size_t count) {
  wxOutputStream& out = *m_parent_o_stream;
  out.Write(block, count);
  m_lasterror = out.GetLastError();
  // A short write without an error state still loses bytes.
  if (m_lasterror == wxSTREAM_NO_ERROR && out.LastWrite() != count)
    m_lasterror = wxSTREAM_WRITE_ERROR;
  return m_lasterror == wxSTREAM_NO_ERROR;
}

bool XteaOutputStream::Close() {
  if (!closed) {
    // Set before the flush, so a second call cannot write the partial block again.
    closed = true;
    if (pos > 0 && m_lasterror == wxSTREAM_NO_ERROR)
      FlushBlock(pos);
    pos = 0;
    if (!wxFilterOutputStream::Close() && m_lasterror == wxSTREAM_NO_ERROR)
      m_lasterror = wxSTREAM_WRITE_ERROR;
  }
  return IsOk();
}

size_t XteaOutputStream::OnSysWrite(const void* buffer, size_t size) {
  // After a lost block or the final partial block any further ciphertext
  // would be out of step with the file.
  if (closed && m_lasterror == wxSTREAM_NO_ERROR)
    m_lasterror = wxSTREAM_WRITE_ERROR;
  if (m_lasterror != wxSTREAM_NO_ERROR)
    return 0;

  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  for (size_t i = 0; i < size; ++i) {
    if (pos == 0)
      XteaEncipherBlock(key, reg);
    // The ciphertext byte is kept twice: in the register as feedback for the next block, and in
    // the block for output.
    reg[pos] ^= in[i];
    block[pos] = reg[pos];
    if (++pos == BLOCK_SIZE) {
      pos = 0;
      if (!FlushBlock(BLOCK_SIZE))
        return i;
    }
  }
  return size;
}

// ---------------------------------------------------------------------------

XteaInputStream::XteaInputStream(wxInputStream& below, const uint32_t* key, const uint8_t* iv)
    : wxFilterInputStream(below) {
  CopySettings(key, iv, this->key, reg);
  std::memset(block, 0, sizeof block);
}

XteaInputStream::~XteaInputStream() = default;

char XteaInputStream::Peek() {
  return wxInputStream::Peek();
}

size_t XteaInputStream::OnSysRead(void* buffer, size_t size) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    if (pos == 0) {
      wxInputStream& in = *m_parent_i_stream;
      in.Read(block, BLOCK_SIZE);
      count = unsigned(in.LastRead());
      if (count == 0) {
        // An error below is passed on; without one, an empty read becomes end of file.
        m_lasterror = in.GetLastError();
        if (m_lasterror == wxSTREAM_NO_ERROR)
          m_lasterror = wxSTREAM_EOF;
        break;
      }
      // Advance the register only for a block that arrived, so an empty read
      // leaves the stream in step with the writer.
      XteaEncipherBlock(key, reg);
    }
    // After a short block of 3 bytes, pos stops at 3 and is not reset, so later reads report the
    // end again without touching the stream below.
    if (pos >= count) {
      m_lasterror = wxSTREAM_EOF;
      break;
    }
    out[done++] = reg[pos] ^ block[pos];
    // Must follow the output line, which still needs the keystream byte held here. The ciphertext
    // is fed back, as in the writer.
    reg[pos] = block[pos];
    if (++pos == BLOCK_SIZE)
      pos = 0;
  }
  return done;
}

}  // namespace hlv
