/*
 * Wraps the POSIX socket calls so that the wire sees plain ints, counts and error codes. A connect
 * function makes the descriptor, the wait and transfer functions use it, and Close ends it. A
 * failed transfer returns -1 and leaves the cause in errno, so LastError must be read before
 * another system call can change it.
 */
#include "emulator/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hlv::emu::sockets {

bool HasLocalSockets() { return true; }

int LastError() { return errno; }
std::string ErrorText(int error) { return std::strerror(error); }
bool Interrupted(int error) { return error == EINTR; }
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Errors and hang-ups wake poll as well and give 1, so the caller learns of them from its next
// receive.
int WaitReadable(int fd, int timeoutMs) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    return ready < 0 ? -1 : ready;
  }
}

void PauseForRoom(int fd) {
  pollfd p{fd, POLLOUT, 0};
  poll(&p, 1, 1);
}

long SendSome(int fd, const char* data, std::size_t count) {
  return send(fd, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
}

long ReceiveSome(int fd, char* data, std::size_t count) { return recv(fd, data, count, 0); }

int ConnectTcp(uint32_t ipv4, uint16_t port, std::string* error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    if (error) *error = ErrorText(errno);
    return -1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(ipv4);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    // The text is taken before close, which may set errno itself.
    if (error) *error = ErrorText(errno);
    close(fd);
    return -1;
  }
  // Requests and replies are a few bytes each and wait for one another.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

int ConnectLocal(const std::string& socketPath, std::string* error) {
  sockaddr_un path{};
  path.sun_family = AF_UNIX;
  // One byte must remain for the terminating zero that the cleared struct supplies: with a
  // 108-byte sun_path, 107 characters is the longest path.
  if (socketPath.empty() || socketPath.size() >= sizeof(path.sun_path)) {
    if (error) *error = "socket path is empty or too long";
    return -1;
  }
  std::memcpy(path.sun_path, socketPath.data(), socketPath.size());
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return -1;
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&path), sizeof path) != 0) {
    if (error) *error = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

void Close(int fd) { close(fd); }

// A descriptor that cannot be queried counts as not a stream.
bool IsStream(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

long SendPacket(int fd, const char* data, std::size_t count) {
  return send(fd, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// MSG_TRUNC makes recv return the packet's real length, which lets the wire tell a cut message
// from a whole one.
long ReceivePacket(int fd, char* data, std::size_t count) {
  return recv(fd, data, count, MSG_DONTWAIT | MSG_TRUNC);
}

}  // namespace hlv::emu::sockets
