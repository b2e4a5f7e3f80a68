/*
 * Serves the emulated controllers over a Unix socket and, if asked, loopback TCP, from a single
 * thread. Setup blocks the stop signals, loads the stored settings and binds the sockets before
 * Run enters its poll loop. A message passes through ReadFrom or ReadStream to OnMessage, which
 * goes by its first byte; a device request then reaches OnWrite, where a pending fault may change
 * or withhold the controller's reply. Handlers only mark a client as closing, and Run erases it at
 * the end of the round, so positions in the client list stay valid until then.
 */
#include "emulator/server.h"

#include <poll.h>
#include <signal.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <sstream>

#include "emulator/state_file.h"
#include "emulator/wire.h"

namespace hlv::emu {

// The listing, the open request and the dump all build the path here, so a path taken from a
// listing matches when it is opened.
std::string DevicePath(int index) { return "breath-emulator:" + std::to_string(index); }

namespace {

constexpr const char* MANUFACTURER = "Halvane";
constexpr std::size_t MAX_CLIENTS = 256;
constexpr int MESSAGES_PER_ROUND = 64;  // per client, so one busy client cannot starve others
// Limits how long Run sleeps when a parent process is watched, and so how late its end may be
// noticed.
constexpr int PARENT_CHECK_MS = 500;
// A "late" reply comes this long after its request: after the program's
// 1000 ms read time-out, as a slow controller's reply would.
constexpr int LATE_REPLY_MS = 1100;

// Declared apart from the definition because GCC does not accept the attribute there. It lets the
// compiler check the arguments against the format.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  std::fprintf(stderr, "breath-emulator: ");
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

enum class Fault { None, Timeout, Short, Long, WriteError, Late };

// Also serves for parsing: OnControl compares the user's word with these names, so changing one
// changes the ctl command.
const char* FaultName(Fault f) {
  switch (f) {
    case Fault::Timeout: return "timeout";
    case Fault::Short: return "short";
    case Fault::Long: return "long";
    case Fault::WriteError: return "write-error";
    case Fault::Late: return "late";
    case Fault::None: break;
  }
  return "none";
}

// Accepts plain decimal digits only, so a sign or a space is refused. The limit of 12 digits keeps
// std::stol within a 64-bit long. On failure out is untouched, which lets callers preset a
// default.
bool ParseInt(const std::string& text, long min, long max, long& out) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const long value = std::stol(text);
  if (value < min || value > max) return false;
  out = value;
  return true;
}

std::string HexWord(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

// One connection, which can open at most one device in its lifetime. At most one late reply is
// held for it at a time.
struct Client {
  int fd = -1;
  bool stream = false;  // TCP: messages come framed by their length
  std::string inbox;    // TCP: bytes of a message not yet complete
  int device = -1;  // index of the opened device, -1 before an open
  bool closing = false;
  bool hasHeld = false;  // a "late" reply not yet sent
  std::vector<uint8_t> held;
  std::chrono::steady_clock::time_point heldDue;  // when it goes out by itself
};

struct Device {
  EmulatedController controller;
  bool plugged;
};

// Owns the sockets, the transcript and the clients, and releases them in its destructor, including
// after a Setup that failed halfway. The options are kept by reference and must outlive the
// server.
class Server {
 public:
  explicit Server(const ServeOptions& options) : options(options) {}
  ~Server();
  int Run();

 private:
  bool Setup();
  bool ParentGone() const;
  void Accept(int fromFd, bool stream);
  bool ListenTcp();
  void ReadStream(Client& client);
  void ReadFrom(Client& client);
  void OnMessage(Client& client, const std::string& message);
  void OnOpen(Client& client, const std::string& path);
  void OnWrite(Client& client, const std::string& message);
  void SendHeldReply(Client& client);
  void SendDueHeldReplies();
  int PollTimeoutMs() const;
  bool OnControl(const std::vector<std::string>& args, std::string& answer);
  std::string Dump() const;
  wire::DeviceInfo Info(int index) const;
  void SetPlugged(int index, bool plugged);
  Fault NextFault(uint8_t command);
  void Transcript(const char* prefix, const uint8_t* bytes, std::size_t count);
  void SaveDevice(int index);
  double Now() const;

  const ServeOptions& options;
  std::vector<Device> devices;
  std::vector<DeviceSettings> stored;  // what the state file holds, for every device it names
  std::vector<std::unique_ptr<Client>> clients;
  // Pending faults in the order they were asked for; command < 0 hits any
  // transaction, else only those with that command byte.
  struct PendingFault {
    Fault kind;
    long count;
    int command;
  };
  // Shared by all devices: a fault hits the next matching transaction, whichever controller it is
  // for.
  std::deque<PendingFault> faults;
  int listenFd = -1;
  int tcpListenFd = -1;
  int tcpPort = 0;
  int signalFd = -1;
  // Stays 0 until the bind has succeeded, which keeps the destructor from removing a socket file
  // this server did not create.
  ino_t socketInode = 0;
  FILE* transcript = nullptr;
  pid_t startParent = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

Server::~Server() {
  for (auto& client : clients) {
    if (client->fd >= 0) close(client->fd);
  }
  if (listenFd >= 0) {
    close(listenFd);
    // Remove the socket only if it is still ours, not a later emulator's.
    struct stat st;
    if (socketInode != 0 && stat(options.socketPath.c_str(), &st) == 0 && st.st_ino == socketInode) {
      unlink(options.socketPath.c_str());
    }
  }
  if (tcpListenFd >= 0) close(tcpListenFd);
  if (signalFd >= 0) close(signalFd);
  if (transcript) std::fclose(transcript);
}

// Seconds since the server was created, from a clock that never jumps back, so the sensor motion
// is not disturbed when the system time is set.
double Server::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Logs the cause and returns false at the first failure; what was opened by then is left to the
// destructor.
bool Server::Setup() {
  // Termination arrives through signalfd, so the loop can clean up in order.
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGHUP);
  // The signals must be blocked for signalfd to receive them; unblocked, their default action
  // would end the process without clean-up.
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  // Writing to a client that has gone then gives an error instead of ending the emulator.
  signal(SIGPIPE, SIG_IGN);
  signalFd = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signalFd < 0) {
    Log("signalfd: %s", std::strerror(errno));
    return false;
  }
  if (options.parentPid != 0) {
    // The parent is noted before the death signal is requested, and ParentGone is asked
    // afterwards, so a parent that ends between these steps is still noticed. The kernel's signal
    // covers only the direct parent; with a wrapper process in between, the regular checks in Run
    // do the work.
    startParent = getppid();
    if (startParent == options.parentPid) prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (ParentGone()) {
      Log("parent process %ld is already gone", options.parentPid);
      return false;
    }
  }

  if (!options.transcriptPath.empty()) {
    transcript = std::fopen(options.transcriptPath.c_str(), "a");
    if (!transcript) {
      Log("cannot open transcript %s: %s", options.transcriptPath.c_str(), std::strerror(errno));
      return false;
    }
  }

  // Gives each configured device an entry before LoadState runs, so without a state file the
  // controllers start from factory settings.
  stored.assign(options.devices.size(), FactorySettings());
  if (!options.statePath.empty()) {
    std::vector<std::string> warnings;
    LoadState(options.statePath, stored, warnings);
    for (const auto& w : warnings) Log("%s", w.c_str());
  }
  for (std::size_t i = 0; i < options.devices.size(); ++i) {
    devices.push_back(Device{EmulatedController(options.devices[i], stored[i]),
                             options.devices[i].startPlugged});
  }

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as the field is refused too, because one byte is needed for the terminating
  // zero: with a field of 108 bytes, 107 are allowed.
  if (options.socketPath.size() >= sizeof(address.sun_path)) {
    Log("socket path is too long (at most %zu bytes): %s", sizeof(address.sun_path) - 1,
        options.socketPath.c_str());
    return false;
  }
  std::memcpy(address.sun_path, options.socketPath.data(), options.socketPath.size());

  struct stat st;
  // lstat looks at the entry itself, so a symbolic link is refused as not being a socket rather
  // than followed and removed.
  if (lstat(options.socketPath.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      Log("%s exists and is not a socket", options.socketPath.c_str());
      return false;
    }
    std::string why;
    // The file alone does not tell whether an emulator is running. Only a connection that succeeds
    // proves it; otherwise the file would just make bind fail and is removed.
    const int probe = wire::Connect(options.socketPath, &why);
    if (probe >= 0) {
      close(probe);
      Log("another emulator is already serving on %s", options.socketPath.c_str());
      return false;
    }
    unlink(options.socketPath.c_str());  // left behind by an emulator that died
  }

  // A sequenced-packet socket keeps message boundaries, so one recv yields one message and no
  // length prefix is needed as it is on TCP.
  listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    Log("cannot bind %s: %s", options.socketPath.c_str(), std::strerror(errno));
    return false;
  }
  // Remembers which file was created, so the destructor can recognise it later.
  if (stat(options.socketPath.c_str(), &st) == 0) socketInode = st.st_ino;
  if (listen(listenFd, 64) != 0) {
    Log("cannot listen on %s: %s", options.socketPath.c_str(), std::strerror(errno));
    return false;
  }
  // A negative port means that TCP was not asked for; 0 is a valid request for any free port.
  return options.tcpPort < 0 || ListenTcp();
}

// Loopback only: the emulator must never be reachable from another machine.
bool Server::ListenTcp() {
  tcpListenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(options.tcpPort));
  const int on = 1;
  // Has to be set before bind. It allows a restart on the same port while connections of the
  // previous run are still in TIME_WAIT.
  if (tcpListenFd >= 0) setsockopt(tcpListenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (tcpListenFd < 0 || bind(tcpListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(tcpListenFd, 64) != 0) {
    Log("cannot listen on 127.0.0.1:%d: %s", options.tcpPort, std::strerror(errno));
    return false;
  }
  // Asks the kernel for the port actually bound, which is the only way to learn it when port 0 was
  // requested.
  socklen_t size = sizeof address;
  getsockname(tcpListenFd, reinterpret_cast<sockaddr*>(&address), &size);
  tcpPort = ntohs(address.sin_port);
  return true;
}

// Uses two tests. A direct parent is gone once getppid changes, which holds even if its pid has
// been given to another process. For other processes signal 0 only probes, and just ESRCH counts
// as gone; a refusal for lack of permission means the process exists.
bool Server::ParentGone() const {
  if (options.parentPid == 0) return false;
  if (startParent == options.parentPid && getppid() != startParent) return true;
  return kill(static_cast<pid_t>(options.parentPid), 0) != 0 && errno == ESRCH;
}

// Returns 0 after a stop signal or the end of the parent, and 1 when Setup or poll fails.
int Server::Run() {
  if (!Setup()) return 1;
  if (tcpListenFd >= 0) {
    Log("serving %zu device(s) on %s and on %s127.0.0.1:%d", devices.size(), options.socketPath.c_str(),
        wire::TCP_PREFIX, tcpPort);
  } else {
    Log("serving %zu device(s) on %s", devices.size(), options.socketPath.c_str());
  }
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    // The order is fixed: Unix listener, signals, TCP listener, then the clients in list order.
    // The code below finds each one by its position.
    fds.push_back({listenFd, POLLIN, 0});
    fds.push_back({signalFd, POLLIN, 0});
    // Without TCP the descriptor is -1, which poll skips; the entry still holds its place so that
    // the clients start at position 3.
    fds.push_back({tcpListenFd, static_cast<short>(tcpListenFd >= 0 ? POLLIN : 0), 0});
    for (auto& client : clients) fds.push_back({client->fd, POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), PollTimeoutMs());
    if (ready < 0 && errno != EINTR) {
      Log("poll: %s", std::strerror(errno));
      return 1;
    }
    if (ParentGone()) {
      Log("parent process %ld has ended; stopping", options.parentPid);
      return 0;
    }
    // Runs on each wake-up, also after a mere timeout, and before new requests are read, so a
    // reply that is already due goes out first.
    SendDueHeldReplies();
    // Zero is a timeout and a negative value an interrupted wait. Neither leaves events to handle.
    if (ready <= 0) continue;
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info;
      if (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        Log("stopping on signal %u", info.ssi_signo);
        return 0;
      }
    }
    // Clients accepted in this round are polled from the next round on.
    constexpr std::size_t LISTENERS = 3;
    // Handlers do not add or remove clients during the loop, so clients[i] still belongs to entry
    // i + LISTENERS.
    const std::size_t polled = fds.size() - LISTENERS;
    for (std::size_t i = 0; i < polled; ++i) {
      Client& client = *clients[i];
      const short events = fds[i + LISTENERS].revents;
      // An earlier client in the same round may have marked this one as closing, for example by
      // unplugging its device.
      if (client.closing || events == 0) continue;
      // Data is read before a hang-up is acted on, so messages sent just before the peer closed
      // are still handled. ReadFrom then meets the end of the connection by itself.
      if (events & POLLIN) {
        ReadFrom(client);
      } else if (events & (POLLHUP | POLLERR | POLLNVAL)) {
        client.closing = true;
      }
    }
    if (fds[0].revents & POLLIN) Accept(listenFd, false);
    if (fds[2].revents & POLLIN) Accept(tcpListenFd, true);
    // The one place where clients are closed and erased. No reference to a client is in use here
    // any more.
    for (auto it = clients.begin(); it != clients.end();) {
      if ((*it)->closing) {
        if ((*it)->device >= 0) {
          Log("device %d closed%s", (*it)->device,
              (*it)->hasHeld ? " with a late reply still held" : "");
        }
        close((*it)->fd);
        it = clients.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void Server::Accept(int fromFd, bool stream) {
  // Empties the queue of waiting connections until accept would block. The listeners must be
  // non-blocking, or the last call would halt the whole server.
  for (;;) {
    const int fd = accept4(fromFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Log("accept: %s", std::strerror(errno));
      }
      return;
    }
    // Accepted and closed at once, because a connection left in the queue would wake poll again
    // and again.
    if (clients.size() >= MAX_CLIENTS) {
      Log("too many connections; refusing one");
      close(fd);
      continue;
    }
    auto client = std::make_unique<Client>();
    client->fd = fd;
    client->stream = stream;
    if (stream) {
      const int on = 1;
      // Sends small messages immediately instead of holding them back to be merged, which would
      // distort the timing of replies.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    clients.push_back(std::move(client));
  }
}

void Server::ReadFrom(Client& client) {
  if (client.stream) {
    ReadStream(client);
    return;
  }
  std::string buffer;
  // Whatever is left after the limit stays in the socket, and the next poll reports it again.
  for (int n = 0; n < MESSAGES_PER_ROUND && !client.closing; ++n) {
    buffer.resize(wire::MAX_MESSAGE);
    // With MSG_TRUNC the result is the message's real length even when the buffer was too small.
    // That is how an overlong message is recognised below and dropped whole.
    const ssize_t got = recv(client.fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      client.closing = true;
      return;
    }
    if (got == 0) {  // the peer has gone
      client.closing = true;
      return;
    }
    if (static_cast<std::size_t>(got) > wire::MAX_MESSAGE) {
      Log("ignoring a message of %zd bytes (at most %zu)", got, wire::MAX_MESSAGE);
      continue;
    }
    buffer.resize(static_cast<std::size_t>(got));
    OnMessage(client, buffer);
  }
}

// Does a single read per round and collects the bytes in inbox, since TCP may split or join
// messages. Each message has a four-byte length in front: with a length of 9, nothing happens
// until 13 bytes are there.
void Server::ReadStream(Client& client) {
  char chunk[4096];
  const ssize_t got = recv(client.fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (got < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) client.closing = true;
    return;
  }
  if (got == 0) {
    client.closing = true;
    return;
  }
  client.inbox.append(chunk, static_cast<std::size_t>(got));
  // A chunk holds at most a few messages, so taking them all is fair to the
  // other clients.
  while (!client.closing && client.inbox.size() >= 4) {
    std::size_t length = 0;
    // A length of 0 is refused as well, since OnMessage reads the tag from the first byte.
    if (!wire::DecodeLength(client.inbox.substr(0, 4), length) || length == 0) {
      // The stream cannot be resynchronised after a bad length.
      Log("a TCP client sent a message length of %zu bytes (1..%zu); closing it", length, wire::MAX_MESSAGE);
      client.closing = true;
      return;
    }
    if (client.inbox.size() < 4 + length) return;
    const std::string message = client.inbox.substr(4, length);
    // Removed before the message is handled, so inbox already starts at the next length.
    client.inbox.erase(0, 4 + length);
    OnMessage(client, message);
  }
}

wire::DeviceInfo Server::Info(int index) const {
  const DeviceConfig& config = devices[index].controller.Config();
  wire::DeviceInfo info;
  info.path = DevicePath(index);
  info.vendorId = config.vendorId;
  info.productId = config.productId;
  info.releaseNumber = config.releaseNumber;
  info.interfaceNumber = 0;
  info.manufacturer = MANUFACTURER;
  info.product = config.productString;
  info.serial = config.serialNumber;
  return info;
}

// Needs a message of at least one byte, which both readers ensure. An unknown tag is logged
// without an answer, and the connection stays open.
void Server::OnMessage(Client& client, const std::string& message) {
  const char tag = message[0];
  const std::string body = message.substr(1);
  switch (tag) {
    case wire::LIST: {
      std::string listing(1, wire::LISTING);
      for (std::size_t i = 0; i < devices.size(); ++i) {
        // Unplugged devices are missing from the listing but keep their index, so the paths of the
        // others do not shift.
        if (!devices[i].plugged) continue;
        listing += wire::EncodeDeviceInfo(Info(static_cast<int>(i))) + '\n';
      }
      if (!wire::Send(client.fd, listing)) client.closing = true;
      return;
    }
    case wire::OPEN:
      OnOpen(client, body);
      return;
    case wire::WRITE:
      OnWrite(client, message);
      return;
    case wire::CONTROL: {
      std::vector<std::string> args;
      std::size_t start = 0;
      // Splits at zero bytes and keeps empty words: "live", 0, "auto" gives two arguments, and a
      // trailing zero byte adds an empty one. An empty body gives no arguments at all.
      while (start <= body.size() && !body.empty()) {
        const std::size_t end = body.find('\0', start);
        args.push_back(body.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
      std::string answer;
      const bool ok = OnControl(args, answer);
      if (!wire::Send(client.fd, (ok ? wire::CONTROL_OK : wire::CONTROL_ERROR) + answer)) {
        client.closing = true;
      }
      return;
    }
    default:
      Log("ignoring a message with unknown tag 0x%02x (%zu bytes)",
          static_cast<unsigned char>(tag), message.size());
  }
}

// Ties the connection to one device for good; a second open is refused with EBUSY. Several
// connections may open the same device and then share its controller and settings.
void Server::OnOpen(Client& client, const std::string& path) {
  if (client.device >= 0) {
    Log("a second open on one connection (%s); refused", path.c_str());
    wire::Send(client.fd, std::string(1, wire::OPEN_FAILED) + std::strerror(EBUSY));
    return;
  }
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (DevicePath(static_cast<int>(i)) != path) continue;
    // An unplugged device gets the same ENOENT as an unknown path.
    if (!devices[i].plugged) break;
    client.device = static_cast<int>(i);
    Log("device %zu opened", i);
    if (!wire::Send(client.fd, wire::OPENED + wire::EncodeDeviceInfo(Info(client.device)))) {
      client.closing = true;
    }
    return;
  }
  wire::Send(client.fd, std::string(1, wire::OPEN_FAILED) + std::strerror(ENOENT));
}

// Takes the oldest fault that fits and uses up one of its count; those aimed at other commands are
// passed over unchanged. With a timeout aimed at 0x10 and then two untargeted shorts pending,
// command 0x20 gets a short and leaves the timeout and one short.
Fault Server::NextFault(uint8_t command) {
  for (auto f = faults.begin(); f != faults.end(); ++f) {
    if (f->command >= 0 && f->command != command) continue;
    const Fault fault = f->kind;
    // The kind was copied first because erasing invalidates f.
    if (--f->count <= 0) faults.erase(f);
    return fault;
  }
  return Fault::None;
}

// Writes one line per report, such as "> 00 1f", or "none" after the prefix when bytes is null.
// Each line is flushed, so a test can read it while the emulator runs.
void Server::Transcript(const char* prefix, const uint8_t* bytes, std::size_t count) {
  if (!transcript) return;
  std::fputs(prefix, transcript);
  if (!bytes) {
    std::fputs(" none", transcript);
  }
  for (std::size_t i = 0; bytes && i < count; ++i) std::fprintf(transcript, " %02x", bytes[i]);
  std::fputc('\n', transcript);
  std::fflush(transcript);
}

// Handles one transaction: check the device, pick a fault, let the controller act, then send the
// write's result and the reply. Normally the result goes first; with a late reply waiting, the
// order is late reply, own reply, result.
void Server::OnWrite(Client& client, const std::string& message) {
  const std::vector<uint8_t> request(message.begin() + 1, message.end());
  if (client.device < 0 || !devices[client.device].plugged) {
    Log("a report written on a connection without an open device; refused");
    wire::Send(client.fd, std::string(1, wire::WRITE_RESULT) + "-1\t" + std::strerror(EBADF));
    return;
  }
  const int index = client.device;
  Device& device = devices[index];
  // The command follows the report id, hence byte 1; a shorter request counts as command 0. The
  // fault is drawn only after the device check, so a refused write does not use one up.
  const Fault fault = NextFault(request.size() > 1 ? request[1] : 0);
  Transcript(">", request.data(), request.size());

  // The controller never sees this request, so its settings stay as they were. In the other fault
  // cases it carries out the request and only the reply is affected.
  if (fault == Fault::WriteError) {
    Log("device %d: fault write-error", index);
    Transcript("<", nullptr, 0);
    if (!wire::Send(client.fd, std::string(1, wire::WRITE_RESULT) + "-1\t" + std::strerror(EIO))) {
      client.closing = true;
    }
    return;
  }
  // A late reply still held goes out in front of this request's own reply,
  // so the reader finds it first, as in hidraw's input queue. Both are sent
  // before the write's result, so both are queued by the time the write
  // returns and a reader can rely on their order.
  const bool lateInFront = client.hasHeld;
  const std::string written = wire::WRITE_RESULT + std::to_string(request.size());
  if (lateInFront) {
    // Also frees the held slot, so a new late fault on this same request can keep its own reply
    // there.
    SendHeldReply(client);
  } else if (!wire::Send(client.fd, written)) {
    client.closing = true;
    return;
  }
  // Sends the delayed write result on leaving the function, whichever return is taken, so the
  // timeout and late cases acknowledge the write too. It does nothing when the result has already
  // gone out.
  struct Acknowledge {
    Client& client;
    const std::string& written;
    bool pending;
    ~Acknowledge() {
      if (pending && !wire::Send(client.fd, written)) client.closing = true;
    }
  } acknowledge{client, written, lateInFront};

  std::string oddity;
  const Reply own = device.controller.Handle(request, Now(), &oddity);
  if (!oddity.empty()) Log("device %d: %s", index, oddity.c_str());
  // Stored before the reply is sent, so a client that has received the answer to "make permanent"
  // finds the save already attempted.
  if (device.controller.TakeSaveRequest()) SaveDevice(index);

  std::vector<uint8_t> reply(own.begin(), own.end());
  switch (fault) {
    case Fault::Timeout:
      Log("device %d: fault timeout", index);
      Transcript("<", nullptr, 0);
      return;
    case Fault::Late:
      Log("device %d: fault late, reply comes after %d ms or in front of the next reply", index,
          LATE_REPLY_MS);
      client.held = reply;
      client.hasHeld = true;
      client.heldDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(LATE_REPLY_MS);
      // Recorded as no reply for now; the bytes appear in the transcript under "<< late" when they
      // are sent.
      Transcript("<", nullptr, 0);
      return;
    case Fault::Short:
      Log("device %d: fault short", index);
      // One byte less than a full report, and below one byte more, to exercise the reader's length
      // checks.
      reply.resize(INPUT_REPORT_SIZE - 1);
      break;
    case Fault::Long:
      Log("device %d: fault long", index);
      reply.resize(INPUT_REPORT_SIZE + 1, 0);
      break;
    default:
      break;
  }
  // Written before the send, so the transcript also shows a reply that is then dropped.
  Transcript("<", reply.data(), reply.size());
  std::string out(1, wire::INPUT_REPORT);
  out.append(reply.begin(), reply.end());
  if (!wire::Send(client.fd, out)) {
    // Like a full input queue: the report is lost, the device carries on.
    Log("device %d: the client is not reading; a reply was dropped", index);
  }
}

// Clears the flag before sending, so the reply goes out at most once even if the send fails. As in
// OnWrite, a failure drops the report but keeps the client.
void Server::SendHeldReply(Client& client) {
  client.hasHeld = false;
  Transcript("<< late", client.held.data(), client.held.size());
  std::string out(1, wire::INPUT_REPORT);
  out.append(client.held.begin(), client.held.end());
  if (!wire::Send(client.fd, out)) Log("device %d: the client is not reading; a late reply was dropped", client.device);
}

void Server::SendDueHeldReplies() {
  const auto now = std::chrono::steady_clock::now();
  for (auto& client : clients) {
    if (client->hasHeld && !client->closing && client->heldDue <= now) SendHeldReply(*client);
  }
}

// Returns the time until the next thing to do, or -1 to sleep until an event. With a parent to
// watch and a reply due in 200.4 ms, the choice is between 500 and 201, so 201.
int Server::PollTimeoutMs() const {
  int timeout = options.parentPid != 0 ? PARENT_CHECK_MS : -1;
  const auto now = std::chrono::steady_clock::now();
  for (const auto& client : clients) {
    if (!client->hasHeld || client->closing) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(client->heldDue - now).count();
    // The conversion cuts off fractions, so one millisecond is added to avoid waking just before
    // the reply is due. An overdue reply gives 0, which makes poll return at once.
    const int wait = left > 0 ? static_cast<int>(left) + 1 : 0;
    if (timeout < 0 || wait < timeout) timeout = wait;
  }
  return timeout;
}

void Server::SaveDevice(int index) {
  // The entry is updated even without a state file. The whole list is passed to SaveState, so the
  // other devices' last permanent settings are written along with this one.
  stored[index] = devices[index].controller.Saved();
  if (options.statePath.empty()) {
    Log("device %d: settings made permanent (in memory; no state file)", index);
    return;
  }
  std::string error;
  if (SaveState(options.statePath, stored, &error)) {
    Log("device %d: settings made permanent in %s", index, options.statePath.c_str());
  } else {
    Log("device %d: could not save the state: %s", index, error.c_str());
  }
}

void Server::SetPlugged(int index, bool plugged) {
  Device& device = devices[index];
  // Repeating the present state does nothing; in particular, plugging in a controller that is
  // already plugged in does not cost it its unsaved settings.
  if (device.plugged == plugged) return;
  device.plugged = plugged;
  // Power comes and goes with the cable: unsaved settings are lost.
  device.controller.PowerCycle();
  if (!plugged) {
    // Shut down at once, so the handle is dead before ctl hears "unplugged".
    for (auto& client : clients) {
      // A ctl connection has opened no device, so its index is -1 and it survives to receive the
      // answer.
      if (client->device != index) continue;
      // Ends the connection at once but keeps the descriptor, which Run closes later. Closing it
      // here could let a new connection reuse the number while it is still listed.
      shutdown(client->fd, SHUT_RDWR);
      client->closing = true;
    }
  }
  Log("device %d %s", index, plugged ? "plugged in" : "unplugged");
}

// Returns whether the command was accepted and puts the text for the user in answer either way. A
// known command with the wrong number of words matches no branch and ends at the general message
// at the bottom.
bool Server::OnControl(const std::vector<std::string>& args, std::string& answer) {
  const std::size_t n = args.size();
  const std::string command = n > 0 ? args[0] : "";
  long value = 0;

  if (command == "ping" && n == 1) {
    answer = "pid=" + std::to_string(getpid()) + "\ndevices=" + std::to_string(devices.size()) + "\n";
    return true;
  }
  if ((command == "plug" || command == "unplug") && n <= 2) {
    long index = 0;
    // Without a number, index keeps its preset 0, so the first device is meant.
    if (n == 2 && !ParseInt(args[1], 0, static_cast<long>(devices.size()) - 1, index)) {
      answer = "no device " + args[1] + " (devices 0.." + std::to_string(devices.size() - 1) + ")";
      return false;
    }
    SetPlugged(static_cast<int>(index), command == "plug");
    answer = "device " + std::to_string(index) + (command == "plug" ? " plugged in\n" : " unplugged\n");
    return true;
  }
  if (command == "live" && n == 2 && args[1] == "auto") {
    for (auto& device : devices) {
      for (int s = 0; s < SENSOR_SLOTS; ++s) device.controller.SetLive(s, LiveMode::Auto);
    }
    answer = "all slots follow the sensor motion\n";
    return true;
  }
  if (command == "live" && n == 3) {
    long slot = 0;
    if (!ParseInt(args[1], 0, SENSOR_SLOTS - 1, slot)) {
      answer = "slot must be 0.." + std::to_string(SENSOR_SLOTS - 1) + ", not \"" + args[1] + "\"";
      return false;
    }
    LiveMode mode;
    if (args[2] == "off") {
      mode = LiveMode::Off;
    } else if (args[2] == "auto") {
      mode = LiveMode::Auto;
    } else if (ParseInt(args[2], 0, 255, value)) {
      mode = LiveMode::Fixed;
    } else {
      answer = "live value must be 0..255, \"off\" or \"auto\", not \"" + args[2] + "\"";
      return false;
    }
    // Applies to all devices, plugged in or not. For "off" and "auto" the value is still 0 from
    // the start of the function.
    for (auto& device : devices) device.controller.SetLive(static_cast<int>(slot), mode, static_cast<int>(value));
    answer = "slot " + args[1] + " live " + args[2] + "\n";
    return true;
  }
  // Must stay ahead of the general fault branch, which treats "none" as an unknown kind.
  if (command == "fault" && n == 2 && args[1] == "none") {
    faults.clear();
    answer = "no faults pending\n";
    return true;
  }
  // Four words are not accepted, as "on" without a command byte would be incomplete.
  if (command == "fault" && (n == 2 || n == 3 || n == 5)) {
    Fault kind = Fault::None;
    for (Fault f : {Fault::Timeout, Fault::Short, Fault::Long, Fault::WriteError, Fault::Late}) {
      if (args[1] == FaultName(f)) kind = f;
    }
    if (kind == Fault::None) {
      answer = "unknown fault \"" + args[1] + "\" (timeout, short, long, write-error, late or none)";
      return false;
    }
    long count = 1;
    if (n >= 3 && !ParseInt(args[2], 1, 1000000, count)) {
      answer = "fault count must be 1..1000000, not \"" + args[2] + "\"";
      return false;
    }
    // The value -1 stands for an untargeted fault, which NextFault applies to whatever command
    // comes next.
    long aimed = -1;
    if (n == 5) {
      unsigned long byte = 0;
      if (args[3] != "on" || !ParseNumber(args[4], 255, byte)) {
        answer = "a fault is aimed with \"on COMMAND\", COMMAND 0..255 or 0x00..0xff";
        return false;
      }
      aimed = static_cast<long>(byte);
    }
    // Added at the end, so faults requested earlier are used first.
    faults.push_back({kind, count, static_cast<int>(aimed)});
    answer = "fault " + args[1] + " for the next " + std::to_string(count) + " transaction(s)" +
             (aimed >= 0 ? " with command " + std::to_string(aimed) : std::string()) + "\n";
    return true;
  }
  if (command == "dump" && n == 1) {
    answer = Dump();
    return true;
  }
  answer = "unknown or malformed command";
  if (!command.empty()) answer += " \"" + command + "\"";
  answer += " (ping, plug [N], unplug [N], live SLOT VALUE|off|auto, live auto, "
            "fault KIND [COUNT] [on COMMAND], fault none, dump)";
  return false;
}

// Lists one key=value pair per line, with device and slot as prefix, as in
// "device0.slot2.name=Nod". The settings shown are the current ones, including changes not yet
// made permanent.
std::string Server::Dump() const {
  std::ostringstream out;
  out << "devices=" << devices.size() << '\n';
  long pending = 0;
  // Adds up the remaining transactions, not the entries: a fault with count 3 and one with count 1
  // give 4.
  for (const auto& f : faults) pending += f.count;
  out << "faults_pending=" << pending << '\n';
  for (std::size_t d = 0; d < devices.size(); ++d) {
    const EmulatedController& c = devices[d].controller;
    const DeviceConfig& config = c.Config();
    const std::string dev = "device" + std::to_string(d) + ".";
    out << dev << "plugged=" << (devices[d].plugged ? 1 : 0) << '\n';
    out << dev << "path=" << DevicePath(static_cast<int>(d)) << '\n';
    out << dev << "vendor_id=" << HexWord(config.vendorId) << '\n';
    out << dev << "product_id=" << HexWord(config.productId) << '\n';
    out << dev << "release=" << HexWord(config.releaseNumber) << '\n';
    out << dev << "product=" << config.productString << '\n';
    out << dev << "serial=" << config.serialNumber << '\n';
    out << dev << "unsaved=" << (c.HasUnsavedChanges() ? 1 : 0) << '\n';
    for (int s = 0; s < SENSOR_SLOTS; ++s) {
      const std::string slot = dev + "slot" + std::to_string(s) + ".";
      const SlotSettings& settings = c.Current()[s];
      out << slot << "present=" << (config.slots[s].present ? 1 : 0) << '\n';
      out << slot << "can_calibrate=" << (config.slots[s].canCalibrate ? 1 : 0) << '\n';
      out << slot << "name=" << config.slots[s].name << '\n';
      const MidiGroup& m = settings.midi;
      out << slot << "midi_cc=" << int(m.midiCC) << '\n';
      out << slot << "midi_channel=" << int(m.midiChannel) << '\n';
      out << slot << "midi_message=" << int(m.midiMessage) << '\n';
      out << slot << "device_option=" << int(m.deviceOption) << '\n';
      out << slot << "attack_filter=" << int(m.attackFilter) << '\n';
      out << slot << "decay_filter=" << int(m.decayFilter) << '\n';
      const CurveGroup& g = settings.curve;
      out << slot << "bending=" << int(g.bending) << '\n';
      out << slot << "symmetry=" << int(g.symmetry) << '\n';
      out << slot << "sensor_min=" << int(g.sensorMin) << '\n';
      out << slot << "sensor_max=" << int(g.sensorMax) << '\n';
      out << slot << "midi_min=" << int(g.midiMin) << '\n';
      out << slot << "midi_max=" << int(g.midiMax) << '\n';
      out << slot << "table=";
      // The conversion to int is needed because a uint8_t would be printed as a character.
      for (int k = 0; k < TABLE_POINTS; ++k) out << (k ? " " : "") << int(settings.table[k]);
      out << '\n';
      out << slot << "live=";
      switch (c.Live(s)) {
        case LiveMode::Auto: out << "auto"; break;
        case LiveMode::Off: out << "off"; break;
        case LiveMode::Fixed: out << c.LiveValue(s); break;
      }
      out << '\n';
    }
  }
  return out.str();
}

}  // namespace

// Reads decimal or 0x-hex and leaves out untouched on failure. The base is given explicitly, so
// "010" is 10, not octal. A bare "0x" is too short to count as hex and fails on its "x".
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& out) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // Eight digits fit a 32-bit unsigned long in either base, so std::stoul cannot throw for a
  // number out of range.
  if (digits.empty() || digits.size() > 8 ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long value = std::stoul(digits, nullptr, hex ? 16 : 10);
  if (value > max) return false;
  out = value;
  return true;
}

int Serve(const ServeOptions& options) {
  // A local object, so its destructor closes the connections and removes the socket file on each
  // way out of Run.
  Server server(options);
  return server.Run();
}

}  // namespace hlv::emu
