// Reading and replacing small files (presets) so that nothing blocks and
// nothing already on disk is lost.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

namespace hlv {

struct FileOutcome {
  bool ok = false;
  bool notRegularFile = false;  // the name leads to a folder, FIFO, socket or device
  // The file may be written but its folder may not: a save refuses to write
  // over it in place (systemError is EACCES).
  bool folderClosed = false;
  int systemError = 0;  // errno of the call that failed, when one did

  static FileOutcome Success() { return {true, false, false, 0}; }
  static FileOutcome NotRegular() { return {false, true, false, 0}; }
  static FileOutcome FolderClosed() { return {false, false, true, EACCES}; }
  static FileOutcome Failure(int error) { return {false, false, false, error}; }
};

// Reads up to maxBytes from the start of a regular file (symbolic links are
// followed). Anything else is refused without waiting for a writer: a FIFO
// would otherwise block until one comes.
FileOutcome ReadRegularFile(const wxString& path, size_t maxBytes, std::vector<uint8_t>& bytes);

// Replaces the file at `path` with `size` bytes, all or nothing: they go to a
// temporary file beside the real target (symbolic links are followed, so a
// link stays a link), are flushed to the disk, and the temporary file is
// renamed over the target in one step. A target the user may not write, or
// one that is not a regular file, is refused. So is a writable file in a
// folder closed to the user (FolderClosed): written over in place, it would
// be lost to anything that stops the write half way (a full disk, a size
// limit, a crash, a power cut), so the user saves elsewhere instead.
// `beforeReplace` runs between the write and the rename (for tests).
FileOutcome SaveFileAtomically(const wxString& path, const void* data, size_t size,
                               const std::function<void()>& beforeReplace = {});

// The C library's text for an errno value, such as systemError holds.
// wxSysErrorMsgStr is not the same: on Windows it reads the number as a
// Windows error code, whose texts are others (13, EACCES, is "The data is
// invalid." there).
std::string ErrnoText(int error);

// Makes a write beyond the process's file size limit fail with EFBIG instead
// of ending the process with SIGXFSZ, which would leave a temporary file
// behind and no message. Both programs call it first thing; nothing else in
// them uses the signal. Does nothing where there is no such signal.
void MakeFileSizeLimitAnError();

}  // namespace hlv
