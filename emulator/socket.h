// The few socket calls the wire makes, one implementation per system
// (socket_posix.cpp, socket_windows.cpp; CMake picks one). A socket is an int
// here as in the wire's interface; errors are the system's codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hlv::emu::sockets {

// Whether the system has Unix seqpacket sockets (Windows has TCP alone).
bool HasLocalSockets();

// The last failed call's error code, and what it means.
int LastError();
std::string ErrorText(int error);
bool Interrupted(int error);
bool WouldBlock(int error);

// 1 readable, 0 the time ran out (timeoutMs negative: waits for ever), -1 failure.
int WaitReadable(int fd, int timeoutMs);
// Waits a moment for room to send in a full non-blocking socket.
void PauseForRoom(int fd);

// Sends what fits without blocking and without SIGPIPE: the count sent, or -1.
long SendSome(int fd, const char* data, std::size_t count);
// The count received, 0 when the peer has gone, -1 on failure.
long ReceiveSome(int fd, char* data, std::size_t count);

// A TCP socket connected to ipv4:port with Nagle's delay off, or -1 with the
// reason in *error.
int ConnectTcp(uint32_t ipv4, uint16_t port, std::string* error);
// A seqpacket socket connected to the Unix socket at path, or -1 with the
// reason in *error.
int ConnectLocal(const std::string& path, std::string* error);

void Close(int fd);
bool IsStream(int fd);

// One seqpacket message, sent without blocking or SIGPIPE: the count sent,
// or -1.
long SendPacket(int fd, const char* data, std::size_t count);
// One seqpacket message into data: its whole length (more than count when it
// did not fit), or -1.
long ReceivePacket(int fd, char* data, std::size_t count);

}  // namespace hlv::emu::sockets
