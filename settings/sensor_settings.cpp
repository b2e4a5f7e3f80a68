#include "settings/sensor_settings.h"

#include <wx/intl.h>

#include "app/translations.h"

namespace hlv {

const char* const defaultSensorNames[SENSOR_SLOTS] = {"Breath", "Bite", "Nod", "Tilt"};
// The names a readable preset keeps; the window shows them translated.
const char* const curveParamNames[CURVE_PARAMS] = {
    wxTRANSLATE("Bending"),  wxTRANSLATE("Symmetry"), wxTRANSLATE("Sensor Min"),    wxTRANSLATE("Sensor Max"),
    wxTRANSLATE("MIDI Min"), wxTRANSLATE("MIDI Max"), wxTRANSLATE("Attack Filter"), wxTRANSLATE("Decay Filter")};

SlotValues DefaultSlotValues(int slot) {
  SlotValues values;
  values.midiCC = defaultMidiCC[slot];
  return values;
}

SensorSettings DefaultSensorSettings(int slot) {
  SensorSettings s;
  static_cast<SlotValues&>(s) = DefaultSlotValues(slot);
  s.present = true;
  s.canCalibrate = slot >= 2;
  s.sensorName = defaultSensorNames[slot];
  return s;
}

std::string CalibrationMessage(const std::string& sensorName) {
  return FillIn(Tr("%s calibration successful"), {sensorName});
}

std::string CalibrationHint(const std::string& sensorName) {
  struct Kind {
    const char* namePrefix;  // lower case
    const char* hint;  // what the player does now
  };
  static const Kind kinds[] = {
      {"breath", wxTRANSLATE("Now breathe through the sensor's full range")},
      {"blow", wxTRANSLATE("Now breathe through the sensor's full range")},
      {"bite", wxTRANSLATE("Now bite through the sensor's full range")},
      {"nod", wxTRANSLATE("Now nod through the sensor's full range")},
      {"tilt", wxTRANSLATE("Now tilt through the sensor's full range")},
  };
  std::string lower;
  for (char c : sensorName) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  for (const Kind& kind : kinds) {
    if (lower.compare(0, std::string(kind.namePrefix).size(), kind.namePrefix) == 0) {
      return Tr(kind.hint);
    }
  }
  return Tr("Now move the sensor through its full range");
}

MidiAssignment MidiAssignmentOf(const SensorSettings& slot) {
  return MidiAssignment{slot.present, slot.midiChannel, slot.midiMessage, slot.midiCC};
}

}  // namespace hlv
