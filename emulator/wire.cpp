/*
 * Moves whole messages between the two ends of a connection and turns device descriptions to and
 * from text. Connect picks TCP or a local socket from the address; after that Send and Receive ask
 * the socket for its type at each call. A stream has no message borders, so there each message
 * follows a four-byte length, while a packet socket keeps the borders itself. Both peers must
 * therefore agree on the length format and on MAX_MESSAGE.
 */
#include "emulator/wire.h"

#include "emulator/socket.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace hlv::emu::wire {

// DecodeDeviceInfo relies on this order of the eight fields. The strings are not escaped, so they
// must hold no tab: the decoder splits on it.
std::string EncodeDeviceInfo(const DeviceInfo& info) {
  return info.path + '\t' + std::to_string(info.vendorId) + '\t' + std::to_string(info.productId) +
         '\t' + std::to_string(info.releaseNumber) + '\t' + std::to_string(info.interfaceNumber) +
         '\t' + info.manufacturer + '\t' + info.product + '\t' + info.serial;
}

namespace {

// Takes digits with an optional leading minus; spaces, a plus sign or a lone "-" are refused. out
// is written only on success.
bool ParseNumber(const std::string& text, long min, long max, long& out) {
  if (text.empty() || text.size() > 10) return false;
  long value = 0;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    i = 1;
    if (text.size() == 1) return false;
  }
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value < min || value > max) return false;
  out = value;
  return true;
}

}  // namespace

bool DecodeDeviceInfo(const std::string& text, DeviceInfo& info) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = text.find('\t', start);
    // The last field is stored before the loop ends, even when empty, so a device without a serial
    // still yields eight fields.
    fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 8) return false;
  long vendor, product, release, interfaceNumber;
  // The numbers are all checked before info is touched, so a refused line leaves it as it was.
  if (!ParseNumber(fields[1], 0, 0xFFFF, vendor) || !ParseNumber(fields[2], 0, 0xFFFF, product) ||
      !ParseNumber(fields[3], 0, 0xFFFF, release) ||
      !ParseNumber(fields[4], -1, 255, interfaceNumber)) {
    return false;
  }
  info.path = fields[0];
  info.vendorId = static_cast<uint16_t>(vendor);
  info.productId = static_cast<uint16_t>(product);
  info.releaseNumber = static_cast<uint16_t>(release);
  info.interfaceNumber = static_cast<int>(interfaceNumber);
  info.manufacturer = fields[5];
  info.product = fields[6];
  info.serial = fields[7];
  return true;
}

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because a negative timeout would make WaitReadable wait for ever. Less than a
// millisecond rounds down to 0, which only polls.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads exactly count bytes of a stream. 1 done, 0 the time ran out before
// the first byte, -1 the peer went away or the stream broke off mid-message.
int ReceiveExactly(int fd, char* data, std::size_t count, bool forever, Clock::time_point deadline) {
  std::size_t got = 0;
  while (got < count) {
    const int ready = sockets::WaitReadable(fd, forever ? -1 : MillisecondsLeft(deadline));
    if (ready < 0) return -1;
    if (ready == 0) {
      // A message is sent in one piece: once it has begun, the rest follows.
      if (got == 0) return 0;
      // A message that has begun gets five seconds past the deadline, then counts as broken off:
      // the bytes already read cannot be put back.
      if (Clock::now() > deadline + std::chrono::seconds(5)) return -1;
      continue;
    }
    const long n = sockets::ReceiveSome(fd, data + got, count - got);
    if (n < 0) {
      const int error = sockets::LastError();
      if (sockets::Interrupted(error) || sockets::WouldBlock(error)) continue;
      return -1;
    }
    if (n == 0) return -1;
    got += static_cast<std::size_t>(n);
  }
  return 1;
}

bool SendAll(int fd, const char* data, std::size_t count) {
  std::size_t sent = 0;
  int stalls = 0;
  while (sent < count) {
    const long n = sockets::SendSome(fd, data + sent, count - sent);
    if (n < 0) {
      const int error = sockets::LastError();
      if (sockets::Interrupted(error)) continue;
      // A non-blocking socket whose buffer is full: give the peer a moment.
      if (sockets::WouldBlock(error) && ++stalls < 1000) {
        // The count runs over the whole message: 999 pauses are allowed, and the next full buffer
        // fails the send.
        sockets::PauseForRoom(fd);
        continue;
      }
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

int ConnectTcp(const std::string& address, std::string* error) {
  uint32_t ipv4 = 0;
  uint16_t port = 0;
  if (!ParseTcpAddress(address, ipv4, port)) {
    if (error) *error = "not a loopback TCP address of the form tcp:127.0.0.1:PORT";
    return -1;
  }
  return sockets::ConnectTcp(ipv4, port, error);
}

}  // namespace

bool ParseTcpAddress(const std::string& address, uint32_t& ipv4, uint16_t& port) {
  const std::string prefix = TCP_PREFIX;
  if (address.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = address.substr(prefix.size());
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string::npos) return false;
  uint32_t parts[4];
  int count = 0;
  std::size_t start = 0;
  bool more = true;
  const std::string host = rest.substr(0, colon);
  // Stops after four parts. If a dot followed the fourth, as in 127.0.0.1.5, more is still true
  // and the address is refused below.
  while (more && count < 4) {
    const std::size_t dot = host.find('.', start);
    const std::string part = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    parts[count] = static_cast<uint32_t>(std::stoul(part));
    if (parts[count] > 255) return false;
    ++count;
    more = dot != std::string::npos;
    start = dot + 1;
  }
  // Only the loopback network: the emulator is never reachable from outside.
  if (count != 4 || more || parts[0] != 127) return false;
  const std::string portText = rest.substr(colon + 1);
  if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long number = std::stoul(portText);
  if (number == 0 || number > 65535) return false;
  ipv4 = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
  port = static_cast<uint16_t>(number);
  return true;
}

void Close(int fd) { sockets::Close(fd); }

bool IsStream(int fd) { return sockets::IsStream(fd); }

int Connect(const std::string& address, std::string* error) {
  if (!sockets::HasLocalSockets() || address.compare(0, std::strlen(TCP_PREFIX), TCP_PREFIX) == 0) {
    return ConnectTcp(address, error);
  }
  return sockets::ConnectLocal(address, error);
}

bool Send(int fd, const std::string& message) {
  if (IsStream(fd)) {
    if (message.size() > MAX_MESSAGE) return false;
    // Length and message leave in one buffer: with Nagle's delay off, two sends could go out as
    // two segments.
    std::string framed = EncodeLength(message.size());
    framed += message;
    return SendAll(fd, framed.data(), framed.size());
  }
  for (;;) {
    const long sent = sockets::SendPacket(fd, message.data(), message.size());
    if (sent == static_cast<long>(message.size())) return true;
    if (sent < 0 && sockets::Interrupted(sockets::LastError())) continue;
    return false;
  }
}

int Receive(int fd, std::string& message, int timeoutMs) {
  // One deadline serves the whole call, so retries do not lengthen the wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  if (IsStream(fd)) {
    char header[4];
    const int got = ReceiveExactly(fd, header, sizeof header, timeoutMs < 0, deadline);
    if (got <= 0) return got;
    std::size_t length = 0;
    // A zero or oversized length is refused before any memory is sized by it.
    if (!DecodeLength(std::string(header, sizeof header), length) || length == 0) return -1;
    message.resize(length);
    // Running out of time here gives -1, not 0: the header is already consumed, and a later call
    // would take message bytes for a length.
    return ReceiveExactly(fd, message.data(), length, timeoutMs < 0, deadline) == 1 ? 1 : -1;
  }
  for (;;) {
    const int ready = sockets::WaitReadable(fd, timeoutMs < 0 ? -1 : MillisecondsLeft(deadline));
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    // One buffer of the largest size per thread: sizing the message to it for
    // every datagram would clear 64 KiB each time, most of a poll's work.
    thread_local std::vector<char> buffer(MAX_MESSAGE);
    const long got = sockets::ReceivePacket(fd, buffer.data(), buffer.size());
    if (got < 0) {
      const int error = sockets::LastError();
      if (sockets::Interrupted(error) || sockets::WouldBlock(error)) continue;
      return -1;
    }
    // Zero means that the peer closed; more than MAX_MESSAGE means that the packet was cut to fit
    // the buffer.
    if (got == 0 || static_cast<std::size_t>(got) > MAX_MESSAGE) return -1;
    message.assign(buffer.data(), static_cast<std::size_t>(got));
    return 1;
  }
}

// Lowest byte first on every machine: 300 is 0x12C and becomes 2C 01 00 00.
std::string EncodeLength(std::size_t length) {
  std::string header(4, '\0');
  for (int i = 0; i < 4; ++i) header[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return header;
}

bool DecodeLength(const std::string& header, std::size_t& length) {
  if (header.size() != 4) return false;
  length = 0;
  // The cast to unsigned char matters where char is signed: a byte such as 0xC8 would otherwise
  // extend its sign and set all the higher bits.
  for (int i = 0; i < 4; ++i) length |= static_cast<std::size_t>(static_cast<unsigned char>(header[i])) << (8 * i);
  return length <= MAX_MESSAGE;
}

}  // namespace hlv::emu::wire
