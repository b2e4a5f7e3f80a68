/*
 * Keeps curve shapes as small text files, where the file name without its extension is the shape's
 * name. Reading lists a folder, parses each file as a sensor snippet and checks its name; saving
 * formats a snippet with only the curve parameters set and passes it to SaveFileAtomically.
 * Reading applies CheckShapeName itself, while saving puts the name into the path as given and so
 * expects one that has already passed.
 */
#include "preset/shape_files.h"

#include <cerrno>
#include <cstdlib>

#include <wx/dir.h>
#include <wx/filename.h>

namespace hlv {

const char* const SHAPE_FILE_EXTENSION = "shape";

namespace {

const char* const PROGRAM_FOLDER = "HLVMidiBreathCtrl";
constexpr size_t SHAPE_FILE_MAX_BYTES = 4096;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

std::string UserShapesFolder() {
#ifdef _WIN32
  const std::string base = Environment("APPDATA");
  if (base.empty()) return std::string();
  return base + "\\" + PROGRAM_FOLDER + "\\shapes";
#else
  std::string base = Environment("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset; otherwise the folder would depend on the directory
  // the program was started in.
  if (base.empty() || base[0] != '/') {
    const std::string home = Environment("HOME");
    if (home.empty()) return std::string();
    base = home + "/.config";
  }
  return base + "/" + PROGRAM_FOLDER + "/shapes";
#endif
}

ShapeNameProblem CheckShapeName(const std::string& name) {
  if (name.empty()) return ShapeNameProblem::Empty;
  // This counts UTF-8 bytes, not characters: 40 two-byte letters make 80 and are too long.
  if (name.size() > SHAPE_NAME_MAX) return ShapeNameProblem::TooLong;
  if (name.front() == '.' || name.front() == ' ' || name.back() == ' ' || name.back() == '.') {
    return ShapeNameProblem::BadCharacter;
  }
  // Taken as unsigned, so that UTF-8 bytes from 0x80 up are not negative and do not fall under the
  // 0x20 test.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || std::string("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string::npos) {
      return ShapeNameProblem::BadCharacter;
    }
  }
  if (FindShape(BuiltInShapes(), name)) return ShapeNameProblem::BuiltIn;
  return ShapeNameProblem::None;
}

std::vector<CurveShape> ReadUserShapes(const std::string& folder, std::vector<ShapeFileProblem>* problems) {
  std::vector<CurveShape> shapes;
  if (folder.empty() || !wxDir::Exists(wxString::FromUTF8(folder))) return shapes;
  wxArrayString files;
  wxDir::GetAllFiles(wxString::FromUTF8(folder), &files, wxString("*.") + SHAPE_FILE_EXTENSION, wxDIR_FILES);
  files.Sort();
  for (const wxString& path : files) {
    const std::string name = wxFileName(path).GetName().utf8_string();
    std::vector<uint8_t> bytes;
    // Asks for one byte more than the limit so that an oversized file shows itself: 4097 bytes
    // read becomes EFBIG, while exactly 4096 passes.
    ShapeFileProblem problem{path.utf8_string(), ReadRegularFile(path, SHAPE_FILE_MAX_BYTES + 1, bytes), {}};
    if (problem.outcome.ok && bytes.size() > SHAPE_FILE_MAX_BYTES) problem.outcome = FileOutcome::Failure(EFBIG);
    if (!problem.outcome.ok) {
      if (problems) problems->push_back(problem);
      continue;
    }
    const auto snippet = ParseSnippet(std::string(bytes.begin(), bytes.end()), &problem.problem);
    // The name is checked here too, because a file copied in by hand may carry a built-in shape's
    // name, which would then appear twice in AllShapes.
    if (!snippet || CheckShapeName(name) != ShapeNameProblem::None) {
      if (problems) problems->push_back(problem);
      continue;
    }
    shapes.push_back({name, snippet->curveParams, false});
  }
  return shapes;
}

FileOutcome SaveUserShape(const std::string& folder, const std::string& name, const CurveParams& params) {
  const wxString dir = wxString::FromUTF8(folder);
  if (!wxDir::Exists(dir) && !wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL)) return FileOutcome::Failure(0);
  SensorSnippet snippet;
  snippet.curveParams = params;
  const std::string text = FormatSnippet(snippet);
  const wxString path = dir + wxFileName::GetPathSeparator() + wxString::FromUTF8(name) + "." + SHAPE_FILE_EXTENSION;
  return SaveFileAtomically(path, text.data(), text.size());
}

std::vector<CurveShape> AllShapes(const std::vector<CurveShape>& userShapes) {
  std::vector<CurveShape> shapes = BuiltInShapes();
  shapes.insert(shapes.end(), userShapes.begin(), userShapes.end());
  return shapes;
}

}  // namespace hlv
