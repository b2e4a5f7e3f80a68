// Windows: the toolkit's file streams, which replace a file by renaming a
// temporary one over it.
#include "preset/safe_file.h"

#include <cerrno>

#include <wx/filename.h>
#include <wx/wfstream.h>

namespace hlv {

FileOutcome ReadRegularFile(const wxString& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // Exists is also true for a folder, so only a missing name gives ENOENT; a folder passes here
  // and is refused by the next check.
  if (!wxFileName::Exists(path)) return FileOutcome::Failure(ENOENT);
  if (!wxFileName::FileExists(path)) return FileOutcome::NotRegular();
  wxFileInputStream file(path);
  // The stream hands back no errno, so 0 stands for a failure without a known cause.
  if (!file.IsOk()) return FileOutcome::Failure(0);
  bytes.resize(maxBytes);
  file.Read(bytes.data(), maxBytes);
  bytes.resize(file.LastRead());
  return FileOutcome::Success();
}

FileOutcome SaveFileAtomically(const wxString& path, const void* data, size_t size,
                               const std::function<void()>& beforeReplace) {
  wxTempFileOutputStream file(path);
  // Returning before Commit lets the stream's destructor discard the temporary file, leaving the
  // target as it was.
  if (!file.IsOk() || !file.WriteAll(data, size)) return FileOutcome::Failure(0);
  if (beforeReplace) beforeReplace();
  return file.Commit() ? FileOutcome::Success() : FileOutcome::Failure(0);
}

void MakeFileSizeLimitAnError() {}

}  // namespace hlv
