// Reading and replacing small files (presets) so that nothing blocks and
// nothing already on disk is lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

namespace hlv {

struct FileOutcome {
  bool ok = false;
  bool notRegularFile = false;  // the name leads to a folder, FIFO, socket or device
  int systemError = 0;          // errno of the call that failed, when one did

  static FileOutcome Success() { return {true, false, 0}; }
  static FileOutcome NotRegular() { return {false, true, 0}; }
  static FileOutcome Failure(int error) { return {false, false, error}; }
};

// Reads up to maxBytes from the start of a regular file (symbolic links are
// followed). Anything else is refused without waiting for a writer: a FIFO
// would otherwise block until one comes.
FileOutcome ReadRegularFile(const wxString& path, size_t maxBytes, std::vector<uint8_t>& bytes);

// Replaces the file at `path` with `size` bytes, all or nothing: they go to a
// temporary file beside the real target (symbolic links are followed, so a
// link stays a link), are flushed to the disk, and the temporary file is
// renamed over the target in one step. A target the user may not write, or
// one that is not a regular file, is refused. Where the folder is closed to
// the user but the file is writable, the file is rewritten in place.
// `beforeReplace` runs between the write and the rename (for tests).
FileOutcome SaveFileAtomically(const wxString& path, const void* data, size_t size,
                               const std::function<void()>& beforeReplace = {});

}  // namespace hlv
