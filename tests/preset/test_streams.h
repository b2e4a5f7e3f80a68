// Small in-memory streams for the preset tests: byte-vector helpers and
// streams below that fail on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <wx/mstream.h>
#include <wx/stream.h>

#include "preset/xtea_stream.h"

namespace hlv::test {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const wxMemoryOutputStream& out) {
  Bytes b(out.GetSize());
  if (!b.empty())
    out.CopyTo(b.data(), b.size());
  return b;
}

inline Bytes Encipher(const Bytes& plain, const uint32_t* key = nullptr, const uint8_t* iv = nullptr) {
  wxMemoryOutputStream sink;
  {
    hlv::XteaOutputStream cipher(sink, key, iv);
    cipher.Write(plain.data(), plain.size());
  }
  return ToBytes(sink);
}

// Reads everything the cipher stream delivers, in one large read.
inline Bytes Decipher(const Bytes& cipherText, const uint32_t* key = nullptr, const uint8_t* iv = nullptr) {
  wxMemoryInputStream source(cipherText.data(), cipherText.size());
  hlv::XteaInputStream cipher(source, key, iv);
  Bytes plain(cipherText.size() + 64);
  cipher.Read(plain.data(), plain.size());
  plain.resize(cipher.LastRead());
  return plain;
}

// Accepts `limit` bytes, then fails: either with a write error, or by
// quietly taking fewer bytes than offered.
class FailingOutputStream : public wxOutputStream {
 public:
  enum Mode { ERROR_STATE, SHORT_WRITE };
  FailingOutputStream(size_t limit, Mode mode = ERROR_STATE) : limit(limit), mode(mode) {}

  Bytes written;
  int calls = 0;

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    ++calls;
    const size_t room = limit - written.size();
    const size_t n = size < room ? size : room;
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    written.insert(written.end(), p, p + n);
    m_lasterror = (n < size && mode == ERROR_STATE) ? wxSTREAM_WRITE_ERROR : wxSTREAM_NO_ERROR;
    return n;
  }

 private:
  size_t limit;
  Mode mode;
};

// Delivers `data`, then reports a read error instead of end of stream.
class FailingInputStream : public wxInputStream {
 public:
  explicit FailingInputStream(Bytes data) : data(std::move(data)) {}

 protected:
  size_t OnSysRead(void* buffer, size_t size) override {
    const size_t n = std::min(size, data.size() - pos);
    std::copy(data.begin() + long(pos), data.begin() + long(pos + n), static_cast<uint8_t*>(buffer));
    pos += n;
    m_lasterror = n == 0 ? wxSTREAM_READ_ERROR : wxSTREAM_NO_ERROR;
    return n;
  }

 private:
  Bytes data;
  size_t pos = 0;
};

}  // namespace hlv::test
