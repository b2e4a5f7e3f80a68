/*
 * Passes bytes through a cipher-feedback state one at a time while moving them to or from the
 * stream below in blocks of eight. On output, ciphertext gathers in the block until it is full,
 * and closing sends the remainder. On input, a block is fetched when the position is back at zero
 * and deciphered as it is consumed. The cipher state depends on the bytes before, so data must
 * pass in order.
 */
#include "preset/xtea_stream.h"

#include <cstring>

namespace hlv {

namespace {

constexpr unsigned BLOCK_SIZE = 8;

}  // namespace

XteaOutputStream::XteaOutputStream(wxOutputStream& below, const uint32_t* key, const uint8_t* iv)
    : wxFilterOutputStream(below), cfb(key, iv) {
  std::memset(block, 0, sizeof block);
}

XteaOutputStream::~XteaOutputStream() {
  // Runs here because the base destructor can no longer reach this class's block.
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
    // Set before any work, so the destructor's call after an explicit Close() neither flushes nor
    // closes again.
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
    block[pos] = cfb.Encipher(in[i]);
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
    : wxFilterInputStream(below), cfb(key, iv) {
  std::memset(block, 0, sizeof block);
}

XteaInputStream::~XteaInputStream() = default;

char XteaInputStream::Peek() {
  // The base version reads one byte through OnSysRead and pushes it back, so that byte is
  // deciphered once.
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
        m_lasterror = in.GetLastError();
        if (m_lasterror == wxSTREAM_NO_ERROR)
          m_lasterror = wxSTREAM_EOF;
        break;
      }
    }
    // After a short block of 3 bytes, pos stays at 3, so later reads end here without touching the
    // stream below.
    if (pos >= count) {
      m_lasterror = wxSTREAM_EOF;
      break;
    }
    out[done++] = cfb.Decipher(block[pos]);
    if (++pos == BLOCK_SIZE)
      pos = 0;
  }
  return done;
}

}  // namespace hlv
