#include "settings/curve_shapes.h"

#include <wx/intl.h>

#include "app/translations.h"

namespace hlv {

namespace {

// Bending above 127 bends the curve down (more breath for the same output),
// below 127 up; Symmetry 254 puts the whole bend on one side. A window edge
// at slider value 2n is input (or output) n.
CurveShape Shape(const char* name, int bending, int symmetry, int sensorMin, int sensorMax, int midiMin,
                 int midiMax) {
  return {name, {bending, symmetry, sensorMin, sensorMax, midiMin, midiMax, 0, 0}, true};
}

}  // namespace

const std::vector<CurveShape>& BuiltInShapes() {
  // The names are marked for translation; the menu shows them translated,
  // files and the command line use them as they stand.
  static const std::vector<CurveShape> shapes = {
      Shape(wxTRANSLATE("Linear"), 127, 127, 0, 254, 0, 254),
      Shape(wxTRANSLATE("Soft"), 90, 254, 0, 128, 0, 254),  // full output at half the breath
      Shape(wxTRANSLATE("Hard"), 170, 254, 0, 254, 0, 254),
      Shape(wxTRANSLATE("Late start"), 127, 127, 64, 254, 0, 254),  // nothing below input 32
      Shape(wxTRANSLATE("Early full"), 127, 127, 0, 190, 0, 254),   // full output from input 95
      Shape(wxTRANSLATE("Capped output"), 127, 127, 0, 254, 0, 190),  // never above 95
      Shape(wxTRANSLATE("S-curve"), 170, 127, 0, 254, 0, 254),
      Shape(wxTRANSLATE("Raised floor"), 127, 127, 0, 254, 40, 254),  // never below 20
      Shape(wxTRANSLATE("Inverted"), 127, 127, 254, 0, 0, 254),
  };
  return shapes;
}

const CurveShape* FindShape(const std::vector<CurveShape>& shapes, const std::string& name) {
  for (const CurveShape& shape : shapes) {
    if (AsciiLower(shape.name) == AsciiLower(name)) return &shape;
  }
  return nullptr;
}

CurveParams ApplyShape(const CurveShape& shape, const CurveParams& current) {
  CurveParams result = shape.params;
  if (shape.keepsFilters) {
    result[PARAM_ATTACK_FILTER] = current[PARAM_ATTACK_FILTER];
    result[PARAM_DECAY_FILTER] = current[PARAM_DECAY_FILTER];
  }
  return result;
}

}  // namespace hlv
