// The messages between the emulator and its clients (the hidapi stand-in and
// "breath-emulator ctl") over a Unix SOCK_SEQPACKET socket, which keeps
// message boundaries, or over TCP on the loopback address (for programs that
// run under wine, which has no Unix sockets), where each message goes out
// after its length as four little-endian bytes. The first byte of every
// message is its tag.
//
//   client -> emulator                    emulator -> client
//   E             list devices            L  one DeviceInfo per line
//   O path        open a device           K DeviceInfo  |  F reason
//   W bytes       one output report       A result [TAB error text]
//                                          R bytes  one input report
//   C arg NUL arg ...  control command    c text  |  e message
//
// An open device is its connection: the emulator closes it on unplug.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hlv::emu::wire {

constexpr char LIST = 'E';
constexpr char OPEN = 'O';
constexpr char WRITE = 'W';
constexpr char CONTROL = 'C';
constexpr char LISTING = 'L';
constexpr char OPENED = 'K';
constexpr char OPEN_FAILED = 'F';
constexpr char WRITE_RESULT = 'A';
constexpr char INPUT_REPORT = 'R';
constexpr char CONTROL_OK = 'c';
constexpr char CONTROL_ERROR = 'e';

constexpr std::size_t MAX_MESSAGE = 64 * 1024;

struct DeviceInfo {
  std::string path;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t releaseNumber = 0;
  int interfaceNumber = 0;
  std::string manufacturer;
  std::string product;
  std::string serial;
};

// Tab-separated fields; the texts must hold no tab or newline.
std::string EncodeDeviceInfo(const DeviceInfo& info);
bool DecodeDeviceInfo(const std::string& text, DeviceInfo& info);

// Addresses of the form "tcp:127.0.0.1:PORT" name the TCP listener; any
// other text is a Unix socket path (Windows knows only the TCP form).
constexpr const char* TCP_PREFIX = "tcp:";

// Parses "tcp:127.0.0.1:PORT" (only loopback addresses); false for anything
// else.
bool ParseTcpAddress(const std::string& address, uint32_t& ipv4, uint16_t& port);

// A connected socket, or -1 with the reason in *error.
int Connect(const std::string& address, std::string* error);

void Close(int fd);

// Whether the socket is a TCP stream (framed messages) rather than a Unix
// seqpacket socket.
bool IsStream(int fd);

// Sends one whole message without blocking and without SIGPIPE.
bool Send(int fd, const std::string& message);

// Waits at most timeoutMs (negative: for ever) for one message. Returns 1
// with the message, 0 when the time ran out, -1 when the peer is gone or the
// socket failed (a message longer than MAX_MESSAGE counts as a failure).
int Receive(int fd, std::string& message, int timeoutMs);

// The four-byte little-endian length in front of a message on a stream.
std::string EncodeLength(std::size_t length);
// False for a length above MAX_MESSAGE.
bool DecodeLength(const std::string& header, std::size_t& length);

}  // namespace hlv::emu::wire
