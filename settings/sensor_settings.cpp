#include "settings/sensor_settings.h"

namespace hlv {

const char* const defaultSensorNames[SENSOR_SLOTS] = {"Breath", "Bite", "Nod", "Tilt"};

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
