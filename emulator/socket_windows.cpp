/*
 * Carries the wire over Winsock with TCP alone. ConnectTcp starts the library and makes the socket
 * that the other calls then work on, so it has to come first. Because local sockets are reported
 * as absent and every socket as a stream, the wire parses each address as TCP and frames each
 * message with its length, and its Send and Receive stay away from the packet calls.
 */
#include "emulator/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace hlv::emu::sockets {

namespace {
// Turns the int that ConnectTcp returned back into the SOCKET that Winsock expects.
SOCKET Handle(int fd) { return static_cast<SOCKET>(fd); }

bool StartSockets() {
  // The static is set once, even with several threads, so WSAStartup runs a single time and a
  // failure is remembered too.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}
}  // namespace

bool HasLocalSockets() { return false; }

int LastError() { return WSAGetLastError(); }
std::string ErrorText(int error) { return "winsock error " + std::to_string(error); }
bool Interrupted(int error) { return error == WSAEINTR; }
bool WouldBlock(int error) { return error == WSAEWOULDBLOCK; }

int WaitReadable(int fd, int timeoutMs) {
  WSAPOLLFD p{Handle(fd), POLLRDNORM, 0};
  const int ready = WSAPoll(&p, 1, timeoutMs);
  return ready < 0 ? -1 : ready;
}

// The sockets here block: a send never finds the buffer full.
void PauseForRoom(int) {}

long SendSome(int fd, const char* data, std::size_t count) {
  return send(Handle(fd), data, static_cast<int>(count), 0);
}

long ReceiveSome(int fd, char* data, std::size_t count) {
  return recv(Handle(fd), data, static_cast<int>(count), 0);
}

int ConnectTcp(uint32_t ipv4, uint16_t port, std::string* error) {
  if (!StartSockets()) {
    if (error) *error = "the socket library did not start";
    return -1;
  }
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    if (error) *error = ErrorText(LastError());
    return -1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(ipv4);
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    // Read before closesocket, which can replace the last error.
    if (error) *error = ErrorText(LastError());
    closesocket(s);
    return -1;
  }
  // Requests and replies are a few bytes each and wait for one another.
  int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return static_cast<int>(s);
}

int ConnectLocal(const std::string&, std::string* error) {
  if (error) *error = "this system has no Unix sockets";
  return -1;
}

void Close(int fd) { closesocket(Handle(fd)); }

bool IsStream(int) { return true; }

long SendPacket(int, const char*, std::size_t) { return -1; }
long ReceivePacket(int, char*, std::size_t) { return -1; }

}  // namespace hlv::emu::sockets
