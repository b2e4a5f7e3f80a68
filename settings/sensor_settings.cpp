#include "settings/sensor_settings.h"

namespace hlv {

const char* const defaultSensorNames[SENSOR_SLOTS] = {"Breath", "Bite", "Nod", "Tilt"};
const char* const curveParamNames[CURVE_PARAMS] = {"Bending",  "Symmetry", "Sensor Min",    "Sensor Max",
                                                   "MIDI Min", "MIDI Max", "Attack Filter", "Decay Filter"};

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

}  // namespace hlv
