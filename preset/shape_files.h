// The user's own curve shapes: one readable file per shape, NAME.shape, in
// the user's configuration folder, holding the eight settings in the form of
// a copied sensor snippet (settings/settings_snippet.h). A shape is shared by
// copying its file.
#pragma once

#include <string>
#include <vector>

#include "preset/safe_file.h"
#include "settings/curve_shapes.h"
#include "settings/settings_snippet.h"

namespace hlv {

extern const char* const SHAPE_FILE_EXTENSION;  // "shape"

// $XDG_CONFIG_HOME/HLVMidiBreathCtrl/shapes, else ~/.config/...; on Windows
// %APPDATA%\HLVMidiBreathCtrl\shapes. Empty when none of these is known.
std::string UserShapesFolder();

enum class ShapeNameProblem { None, Empty, TooLong, BadCharacter, BuiltIn };
constexpr size_t SHAPE_NAME_MAX = 64;
// A name is a file name on every system: no path separators, control
// characters or characters Windows refuses, no leading dot or trailing
// blank, and no built-in shape's name.
ShapeNameProblem CheckShapeName(const std::string& name);

// A file that is not a shape, as read from the folder.
struct ShapeFileProblem {
  std::string path;
  FileOutcome outcome;     // not ok: the file could not be read
  SnippetProblem problem;  // read, but not the eight settings
};

// The shapes in `folder`, by name; files that are not shapes are left out
// and named in `problems`. A missing folder holds none.
std::vector<CurveShape> ReadUserShapes(const std::string& folder, std::vector<ShapeFileProblem>* problems);

// Writes the shape's file (creating the folder), replacing one of the same
// name in one step.
FileOutcome SaveUserShape(const std::string& folder, const std::string& name, const CurveParams& params);

// The built-in shapes, then the user's.
std::vector<CurveShape> AllShapes(const std::vector<CurveShape>& userShapes);

}  // namespace hlv
