// Starts a program and watches its first window from outside, on the X server:
//   startup_probe [--any-window] COMMAND [ARGS...]
// Prints one line "<mapped ms> <drawn ms> <resident kB>": when the program's
// first top-level window was mapped, when that window first showed what it
// finally shows (its contents sampled every few milliseconds until they have
// not changed for a while), both counted from the start of the program, and
// the program's resident memory one second after its start. Then ends the
// program. The window must come to rest: nothing on it may keep moving.
// --any-window also takes a window the window manager is not to manage
// (override-redirect): wine makes its top-level windows so when it is told
// there is no window manager, as the Windows tests' prefix is.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SAMPLE_MS = 15;
constexpr int REST_MS = 1000;       // unchanged this long: the window is finished
constexpr int MEMORY_AT_MS = 1000;  // resident memory is read this long after the start
constexpr int GIVE_UP_MS = 30000;

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// FNV-1a over the window's pixels and size; 0 when it cannot be read.
uint64_t Fingerprint(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return 0;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](const unsigned char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  mix(reinterpret_cast<const unsigned char*>(&attributes.width), sizeof attributes.width);
  mix(reinterpret_cast<const unsigned char*>(&attributes.height), sizeof attributes.height);
  mix(reinterpret_cast<const unsigned char*>(image->data), size_t(image->bytes_per_line) * image->height);
  XDestroyImage(image);
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  const bool anyWindow = argc > 1 && std::strcmp(argv[1], "--any-window") == 0;
  if (anyWindow) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_probe [--any-window] COMMAND [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_probe: cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  // Without a window manager, the mapping of a top-level window is reported
  // to whoever watches the root window's children.
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror("startup_probe: exec");
    _exit(127);
  }

  double mappedMs = -1, drawnMs = -1;
  long residentKb = -1;
  Window window = 0;
  while (window == 0 && Since(start) < GIVE_UP_MS) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && (anyWindow || !event.xmap.override_redirect) && window == 0) {
        window = event.xmap.window;
        mappedMs = Since(start);
      }
    }
    if (residentKb < 0 && Since(start) >= MEMORY_AT_MS) residentKb = ResidentKb(child);
    if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  uint64_t shown = 0;
  double changedMs = 0;
  while (window != 0 && Since(start) < GIVE_UP_MS) {
    const uint64_t now = Fingerprint(display, window);
    const double at = Since(start);
    if (now != shown) {
      shown = now;
      changedMs = at;
    }
    if (residentKb < 0 && at >= MEMORY_AT_MS) residentKb = ResidentKb(child);
    if (residentKb >= 0 && at - changedMs >= REST_MS) {
      drawnMs = changedMs;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(SAMPLE_MS));
  }

  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  XCloseDisplay(display);
  if (mappedMs < 0 || drawnMs < 0) {
    std::fprintf(stderr, "startup_probe: %s showed no window that came to rest\n", argv[1]);
    return 1;
  }
  std::printf("%.1f %.1f %ld\n", mappedMs, drawnMs, residentKb);
  return 0;
}
