/*
 * Restarts the test program with the substitute hidapi library loaded, then gives each test its
 * own temporary directory and emulator process. SetUp makes the paths and points the library at
 * the socket through the environment, StartEmulator launches the server, and TearDown stops it and
 * deletes the directory. Tests talk to it in two ways: hidapi calls inside this process, and
 * short-lived ctl processes run by RunCommand. Both the server and the ctl runs go through Spawn,
 * which removes the preload from their environment.
 */
#include "emulator_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

// hidapi must be the stand-in from process start on, as it would be for the
// program under LD_PRELOAD, so the test program restarts itself with it.
struct PreloadStandIn {
  // Runs while globals are constructed, before main, so no test has started when the process is
  // replaced. The check for the library name ends the cycle: the restarted process finds it in
  // LD_PRELOAD and returns.
  PreloadStandIn() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload && std::strstr(preload, BREATH_HIDAPI_LIB)) return;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    // The kernel separates arguments with zero bytes, so splitting there keeps spaces and test
    // filters intact.
    for (std::string arg; std::getline(cmdline, arg, '\0');) args.push_back(arg);
    std::vector<char*> argv;
    // Pointers are taken only once args is complete, since a growing vector moves its strings.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    setenv("LD_PRELOAD", BREATH_HIDAPI_LIB, 1);
    execv("/proc/self/exe", argv.data());
    // Reached only if execv failed, as a successful call does not return.
    std::perror("test_emulator: cannot restart with the hidapi stand-in");
    std::_Exit(1);
  }
} preloadStandIn;

// A file that cannot be opened reads as empty text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The children get the environment without the stand-in.
std::vector<char*> ChildEnvironment(std::vector<std::string>& storage) {
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "LD_PRELOAD=", 11) == 0) continue;
    storage.push_back(*e);
  }
  std::vector<char*> env;
  // The pointers refer to the caller's storage, which must outlive the returned vector and stay
  // unchanged.
  for (auto& s : storage) env.push_back(s.data());
  env.push_back(nullptr);
  return env;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& outPath,
            const std::string& errPath) {
  std::vector<std::string> copy(args);
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStorage;
  std::vector<char*> env = ChildEnvironment(envStorage);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output starts afresh, but standard error is appended, so the log of an emulator
  // restarted within a test keeps the earlier run's lines.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  pid_t pid = -1;
  // No PATH search takes place, so args[0] must be a usable path. Failure comes back as an error
  // number and is turned into -1.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::string TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "emutest_XXXXXX").string();
  // mkdtemp fills in the X characters in place; an empty result signals failure.
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace

namespace emutest {

CommandResult RunCommand(const std::vector<std::string>& args) {
  const std::string dir = TempDir();
  CommandResult result;
  const pid_t pid = Spawn(args, dir + "/out", dir + "/err");
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is reported the shell's way, so signal 9 gives 137. If the program could
    // not be started, exitCode keeps its initial -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = ReadFile(dir + "/out");
  result.err = ReadFile(dir + "/err");
  std::filesystem::remove_all(dir);
  return result;
}

std::string HexText(const Bytes& bytes) {
  std::string text;
  char hex[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    if (i) text += ' ';
    text += hex;
  }
  return text;
}

Bytes Req(uint8_t command, const Bytes& args) {
  Bytes request(9, 0);
  request[1] = command;
  // Arguments start at byte 2, leaving room for seven; further ones are dropped.
  for (std::size_t i = 0; i < args.size() && i + 2 < request.size(); ++i) request[i + 2] = args[i];
  return request;
}

void EmulatorTest::SetUp() {
  dir = TempDir();
  ASSERT_FALSE(dir.empty());
  socketPath = dir + "/emulator.sock";
  statePath = dir + "/state";
  transcriptPath = dir + "/transcript";
  logPath = dir + "/emulator.log";
  setenv("BREATH_EMULATOR_SOCKET", socketPath.c_str(), 1);
}

void EmulatorTest::TearDown() {
  if (emulator > 0) StopEmulator();
  unsetenv("BREATH_EMULATOR_SOCKET");
  std::filesystem::remove_all(dir);
}

void EmulatorTest::StartEmulator(const std::vector<std::string>& deviceOptions) {
  std::vector<std::string> args = {BREATH_EMULATOR_BIN, "serve", "--socket", socketPath,
                                   "--state", statePath, "--transcript", transcriptPath,
                                   "--parent-pid", std::to_string(getpid())};
  args.insert(args.end(), deviceOptions.begin(), deviceOptions.end());
  emulator = Spawn(args, "/dev/null", logPath);
  ASSERT_GT(emulator, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int status;
    // An emulator that exits early, for instance over a bad option, fails the test at once with
    // its log instead of using up the ten seconds. It has been reaped here, so the pid is cleared
    // to keep TearDown from signalling it.
    if (waitpid(emulator, &status, WNOHANG) == emulator) {
      emulator = -1;
      FAIL() << "the emulator ended at start:\n" << EmulatorLog();
    }
    // A successful ping proves that the socket exists and is being served, which a successful
    // spawn does not.
    if (Ctl({"ping"}).exitCode == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "the emulator did not answer:\n" << EmulatorLog();
}

void EmulatorTest::StopEmulator() {
  // Needs a running emulator: with a pid of -1, kill would signal every process it is allowed to
  // reach.
  kill(emulator, SIGTERM);
  int status = 0;
  waitpid(emulator, &status, 0);
  emulator = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << EmulatorLog();
  struct stat st;
  // stat has to fail, as a clean exit includes removing the socket.
  EXPECT_NE(stat(socketPath.c_str(), &st), 0) << "socket left behind";
}

CommandResult EmulatorTest::Ctl(const std::vector<std::string>& args) {
  std::vector<std::string> full = {BREATH_EMULATOR_BIN, "ctl", "--socket", socketPath};
  full.insert(full.end(), args.begin(), args.end());
  return RunCommand(full);
}

std::string EmulatorTest::DumpValue(const std::string& key) {
  const CommandResult dump = Ctl({"dump"});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  std::istringstream lines(dump.out);
  for (std::string line; std::getline(lines, line);) {
    // The "=" makes the whole key match, so a key that is merely the start of a longer one is not
    // taken.
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  ADD_FAILURE() << "no " << key << " in the dump";
  return {};
}

hid_device* EmulatorTest::Open(uint16_t vendor, uint16_t product) {
  hid_device_info* devs = hid_enumerate(vendor, product);
  if (!devs) return nullptr;
  // The path belongs to the list, so the device is opened before the list is freed.
  hid_device* dev = hid_open_path(devs->path);
  hid_free_enumeration(devs);
  return dev;
}

Bytes EmulatorTest::Transact(hid_device* dev, const Bytes& request) {
  EXPECT_EQ(hid_write(dev, request.data(), request.size()), static_cast<int>(request.size()))
      << "writing " << HexText(request) << ": " << hid_error(dev);
  // The filler keeps bytes that were never written from passing as zeros. The reply is then cut to
  // what arrived, and is empty after a time-out or an error.
  Bytes reply(8, 0xEE);
  const int got = hid_read_timeout(dev, reply.data(), reply.size(), 1000);
  EXPECT_EQ(got, 8) << "reply to " << HexText(request);
  reply.resize(got > 0 ? got : 0);
  return reply;
}

std::vector<std::string> EmulatorTest::TranscriptLines() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(transcriptPath));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string EmulatorTest::EmulatorLog() const { return ReadFile(logPath); }

}  // namespace emutest
