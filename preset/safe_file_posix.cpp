// POSIX: plain descriptors, so that a FIFO never blocks and a replaced
// file keeps its permissions, owner and symbolic links.
#include "preset/safe_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hlv {

namespace {

// Closes the descriptor when it goes out of scope, keeping errno.
struct Descriptor {
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) {
      const int saved = errno;
      close(fd);
      errno = saved;
    }
  }
  // Closes now, reporting the error a delayed write may bring.
  bool Close() {
    const int result = close(fd);
    fd = -1;
    return result == 0;
  }
  int fd;
};

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= size_t(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links from `path` to the name of the file they lead to,
// which need not exist yet. False with errno set on a loop or a read error.
bool FinalTarget(std::string path, std::string& target) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      // Not a link (or not there at all): this is the name to write.
      target = path;
      return true;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), &link[0], link.size());
    if (n < 0) return false;
    link.resize(size_t(n));
    path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

}  // namespace

FileOutcome ReadRegularFile(const wxString& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // Non-blocking, so that opening a FIFO returns at once; fstat then tells
  // what was opened.
  Descriptor file(open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.fd < 0) return FileOutcome::Failure(errno);
  struct stat info;
  if (fstat(file.fd, &info) != 0) return FileOutcome::Failure(errno);
  if (!S_ISREG(info.st_mode)) return FileOutcome::NotRegular();
  bytes.resize(maxBytes);
  size_t got = 0;
  while (got < maxBytes) {
    const ssize_t n = read(file.fd, bytes.data() + got, maxBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileOutcome::Failure(errno);
    if (n == 0) break;
    got += size_t(n);
  }
  bytes.resize(got);
  return FileOutcome::Success();
}

FileOutcome SaveFileAtomically(const wxString& path, const void* data, size_t size,
                               const std::function<void()>& beforeReplace) {
  const wxCharBuffer name = path.fn_str();
  if (!name || !*name.data()) return FileOutcome::Failure(ENOENT);
  std::string target;
  if (!FinalTarget(name.data(), target)) return FileOutcome::Failure(errno);

  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return FileOutcome::Failure(errno);
  if (exists) {
    if (!S_ISREG(old.st_mode)) return FileOutcome::NotRegular();
    // As an open for writing would: a write-protected file stays.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return FileOutcome::Failure(errno);
  }

  const size_t slash = target.rfind('/');
  const std::string folder = FolderOf(target);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + "/." + base + ".XXXXXX";
  Descriptor file(mkostemp(&temporary[0], O_CLOEXEC));
  if (file.fd < 0) {
    if (exists && (errno == EACCES || errno == EPERM)) return FileOutcome::FolderClosed();
    return FileOutcome::Failure(errno);
  }

  // The new file takes the old one's permissions and owner (the owner only
  // where the system lets us); a new file gets what creating it would give.
  bool written = exists ? fchmod(file.fd, old.st_mode & 07777) == 0 : fchmod(file.fd, 0666 & ~CurrentUmask()) == 0;
  if (written && exists && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    if (fchown(file.fd, old.st_uid, old.st_gid) != 0) {
      // Not allowed: keep at least the group where it can be had.
      (void)!fchown(file.fd, uid_t(-1), old.st_gid);
    }
  }
  written = written && WriteAll(file.fd, data, size) && fsync(file.fd) == 0;
  int error = written ? 0 : errno;
  if (!file.Close() && error == 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return FileOutcome::Failure(error);
  }

  if (beforeReplace) beforeReplace();
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return FileOutcome::Failure(error);
  }
  // The rename itself lives in the folder: flush it too. The new bytes are
  // already in place, so a folder that cannot be flushed fails nothing.
  Descriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) fsync(dir.fd);
  return FileOutcome::Success();
}

void MakeFileSizeLimitAnError() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace hlv
