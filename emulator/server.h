// "breath-emulator serve": plays one or more controllers on a Unix socket
// (and, for programs under wine, on a loopback TCP port) for the hidapi
// stand-in and for "breath-emulator ctl". Single-threaded, driven by poll().
#pragma once

#include <string>
#include <vector>

#include "emulator/controller_model.h"

namespace hlv::emu {

struct ServeOptions {
  std::string socketPath;
  // Also listen on 127.0.0.1 at this TCP port (0: any free port, named in
  // the start-up line); -1: no TCP listener.
  int tcpPort = -1;
  std::string statePath;       // empty: "make permanent" keeps settings in memory only
  std::string transcriptPath;  // empty: no transcript
  long parentPid = 0;          // non-zero: stop when that process is gone
  std::vector<DeviceConfig> devices;
};

// Serves until SIGTERM, SIGINT or SIGHUP (or the parent's end). Returns the
// process exit status; a socket that cannot be set up gives 1.
int Serve(const ServeOptions& options);

// A number as decimal or 0x-hex (at most 8 digits) no greater than max, as
// the options and the ctl commands take them.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& out);

// Paths that the hidapi stand-in reports for device index n.
std::string DevicePath(int index);

}  // namespace hlv::emu
