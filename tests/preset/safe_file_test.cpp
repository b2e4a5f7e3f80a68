#include "preset/safe_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hlv::test {
namespace {

constexpr uid_t NOBODY = 65534;
const std::string OLD = "old preset bytes";
const std::string NEW = "the new preset, somewhat longer than the old one";

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  chmod(path.c_str(), mode);
}

FileOutcome Save(const std::string& path, const std::string& text, const std::function<void()>& hook = {}) {
  return SaveFileAtomically(wxString::FromUTF8(path), text.data(), text.size(), hook);
}

// Runs `body` in a child process and returns its exit status, or -signal
// when a signal ended it.
int InChild(const std::function<int()>& body) {
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Permissions bind only ordinary users: as root, the body runs in a child
// that has become the user "nobody" first; otherwise it runs as we are.
int AsOrdinaryUser(const std::function<int()>& body) {
  if (geteuid() != 0) return body();
  return InChild([&] { return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0 ? body() : 99; });
}

// What a save that runs as an ordinary user reported: 0 saved, else errno
// (or 98 for a refused non-regular file, 97 for a refused closed folder).
constexpr int NOT_REGULAR = 98;
constexpr int FOLDER_CLOSED = 97;
int SaveCode(const std::string& path) {
  const FileOutcome outcome = Save(path, NEW);
  if (outcome.ok) return 0;
  return outcome.notRegularFile ? NOT_REGULAR : outcome.folderClosed ? FOLDER_CLOSED : outcome.systemError;
}

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/hlv-safe-file-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    chmod(folder.c_str(), 0755);  // an ordinary user may look in
  }
  void TearDown() override { EXPECT_EQ(std::system(("chmod -R u+w " + folder + "; rm -rf " + folder).c_str()), 0); }

  std::string At(const std::string& name) const { return folder + "/" + name; }

  // The folder's entries, so a test can see that no temporary file is left.
  std::string Listing(const std::string& sub = "") const {
    std::string out;
    const std::string command = "ls -A " + folder + "/" + sub;
    FILE* ls = popen(command.c_str(), "r");
    for (int c; (c = fgetc(ls)) != EOF;) out += char(c);
    pclose(ls);
    return out;
  }

  std::string folder;
};

TEST_F(SafeFileTest, NewAndExistingFilesGetTheBytesAndNothingIsLeftBeside) {
  const mode_t mask = umask(027);
  EXPECT_TRUE(Save(At("new.hlv"), NEW).ok);
  umask(mask);
  EXPECT_EQ(Contents(At("new.hlv")), NEW);
  struct stat info;
  ASSERT_EQ(stat(At("new.hlv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "a new file is created as an open would create it";

  Put(At("old.hlv"), OLD, 0604);
  EXPECT_TRUE(Save(At("old.hlv"), NEW).ok);
  EXPECT_EQ(Contents(At("old.hlv")), NEW);
  ASSERT_EQ(stat(At("old.hlv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u) << "a replaced file keeps its permissions";
  EXPECT_EQ(Listing(), "new.hlv\nold.hlv\n");
}

TEST_F(SafeFileTest, ALinkStaysALinkAndItsTargetGetsTheBytes) {
  mkdir(At("real").c_str(), 0755);
  Put(At("real/target.hlv"), OLD);
  struct Case {
    const char* link;
    const char* pointsTo;
  };
  // Absolute, relative to the link's folder, and a link to a link.
  const Case cases[] = {{"absolute.hlv", nullptr}, {"relative.hlv", "real/target.hlv"}, {"chain.hlv", "relative.hlv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Put(At("real/target.hlv"), OLD);
    const std::string pointsTo = c.pointsTo ? c.pointsTo : At("real/target.hlv");
    ASSERT_EQ(symlink(pointsTo.c_str(), At(c.link).c_str()), 0);
    ASSERT_TRUE(Save(At(c.link), NEW).ok);
    struct stat info;
    ASSERT_EQ(lstat(At(c.link).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Contents(At("real/target.hlv")), NEW);
  }
  // A link to a file not yet there creates that file.
  ASSERT_EQ(symlink("real/later.hlv", At("dangling.hlv").c_str()), 0);
  ASSERT_TRUE(Save(At("dangling.hlv"), NEW).ok);
  EXPECT_EQ(Contents(At("real/later.hlv")), NEW);
  EXPECT_EQ(Listing("real"), "later.hlv\ntarget.hlv\n");

  ASSERT_EQ(symlink("loop.hlv", At("loop.hlv").c_str()), 0);
  EXPECT_EQ(Save(At("loop.hlv"), NEW).systemError, ELOOP);
}

TEST_F(SafeFileTest, ASaveKilledBeforeTheRenameLeavesTheOldFile) {
  Put(At("keep.hlv"), OLD);
  const int ended = InChild([&] {
    Save(At("keep.hlv"), NEW, [] { raise(SIGKILL); });
    return 0;
  });
  ASSERT_EQ(ended, -SIGKILL) << "the save did not reach the point between write and rename";
  EXPECT_EQ(Contents(At("keep.hlv")), OLD);
  // The next save goes through.
  EXPECT_TRUE(Save(At("keep.hlv"), NEW).ok);
  EXPECT_EQ(Contents(At("keep.hlv")), NEW);
}

TEST_F(SafeFileTest, PermissionsAreThoseOfAPlainOpen) {
  // A write-protected file in a folder the user may change: not replaced.
  mkdir(At("open").c_str(), 0777);
  chmod(At("open").c_str(), 0777);
  Put(At("open/protected.hlv"), OLD, 0444);
  ASSERT_EQ(chown(At("open/protected.hlv").c_str(), NOBODY, NOBODY), 0);
  EXPECT_EQ(AsOrdinaryUser([&] { return SaveCode(At("open/protected.hlv")); }), EACCES);
  EXPECT_EQ(Contents(At("open/protected.hlv")), OLD);
  EXPECT_EQ(Listing("open"), "protected.hlv\n");

  // A writable file in a folder closed to the user: not written over in
  // place, where a full disk or a crash half way would lose it.
  mkdir(At("closed").c_str(), 0755);
  Put(At("closed/writable.hlv"), OLD + OLD + OLD, 0666);
  ASSERT_EQ(chown(At("closed/writable.hlv").c_str(), NOBODY, NOBODY), 0);
  if (geteuid() != 0) chmod(At("closed").c_str(), 0555);
  EXPECT_EQ(AsOrdinaryUser([&] { return SaveCode(At("closed/writable.hlv")); }), FOLDER_CLOSED);
  EXPECT_EQ(Contents(At("closed/writable.hlv")), OLD + OLD + OLD);
  // ... nor can a new file be made there.
  EXPECT_EQ(AsOrdinaryUser([&] { return SaveCode(At("closed/new.hlv")); }), EACCES);
  EXPECT_EQ(Listing("closed"), "writable.hlv\n");
}

TEST_F(SafeFileTest, OnlyRegularFilesAreReadAndNothingWaitsForAWriter) {
  Put(At("preset.hlv"), OLD);
  ASSERT_EQ(symlink(At("preset.hlv").c_str(), At("link.hlv").c_str()), 0);
  mkfifo(At("fifo.hlv").c_str(), 0644);
  ASSERT_EQ(symlink(At("fifo.hlv").c_str(), At("fifo-link.hlv").c_str()), 0);
  mkdir(At("folder.hlv").c_str(), 0755);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = At("socket.hlv");
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::string path;
    bool ok, notRegular;
    int error;
    std::string bytes;
  };
  const Case cases[] = {
      {At("preset.hlv"), true, false, 0, OLD},        {At("link.hlv"), true, false, 0, OLD},
      {At("fifo.hlv"), false, true, 0, ""},           {At("fifo-link.hlv"), false, true, 0, ""},
      {At("folder.hlv"), false, true, 0, ""},         {"/dev/null", false, true, 0, ""},
      {At("socket.hlv"), false, false, ENXIO, ""},    {At("missing.hlv"), false, false, ENOENT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<uint8_t> bytes{1, 2, 3};
    const FileOutcome outcome = ReadRegularFile(wxString::FromUTF8(c.path), 1000, bytes);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.notRegularFile, c.notRegular);
    EXPECT_EQ(outcome.systemError, c.error);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
  }
  close(sock);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadRegularFile(wxString::FromUTF8(At("preset.hlv")), 3, bytes).ok);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old") << "reads stop at the limit";
  // Nor is anything but a regular file replaced.
  EXPECT_TRUE(Save(At("fifo.hlv"), NEW).notRegularFile);
  EXPECT_TRUE(Save(At("folder.hlv"), NEW).notRegularFile);
}

}  // namespace
}  // namespace hlv::test
