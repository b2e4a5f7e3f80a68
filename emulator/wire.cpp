#include "emulator/wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace hlv::emu::wire {

std::string EncodeDeviceInfo(const DeviceInfo& info) {
  return info.path + '\t' + std::to_string(info.vendorId) + '\t' + std::to_string(info.productId) +
         '\t' + std::to_string(info.releaseNumber) + '\t' + std::to_string(info.interfaceNumber) +
         '\t' + info.manufacturer + '\t' + info.product + '\t' + info.serial;
}

namespace {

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
    fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 8) return false;
  long vendor, product, release, interface;
  if (!ParseNumber(fields[1], 0, 0xFFFF, vendor) || !ParseNumber(fields[2], 0, 0xFFFF, product) ||
      !ParseNumber(fields[3], 0, 0xFFFF, release) ||
      !ParseNumber(fields[4], -1, 255, interface)) {
    return false;
  }
  info.path = fields[0];
  info.vendorId = static_cast<uint16_t>(vendor);
  info.productId = static_cast<uint16_t>(product);
  info.releaseNumber = static_cast<uint16_t>(release);
  info.interfaceNumber = static_cast<int>(interface);
  info.manufacturer = fields[5];
  info.product = fields[6];
  info.serial = fields[7];
  return true;
}

int Connect(const std::string& socketPath, std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) {
    if (error) *error = "socket path is empty or too long";
    return -1;
  }
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return -1;
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (error) *error = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

bool Send(int fd, const std::string& message) {
  for (;;) {
    const ssize_t sent = send(fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == static_cast<ssize_t>(message.size())) return true;
    if (sent < 0 && errno == EINTR) continue;
    return false;
  }
}

int Receive(int fd, std::string& message, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (ready == 0) return 0;
    message.resize(MAX_MESSAGE);
    const ssize_t got = recv(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    if (got == 0 || static_cast<std::size_t>(got) > MAX_MESSAGE) return -1;
    message.resize(static_cast<std::size_t>(got));
    return 1;
  }
}

}  // namespace hlv::emu::wire
