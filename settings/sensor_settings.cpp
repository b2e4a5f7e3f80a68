#include "settings/sensor_settings.h"

namespace hlv {

const char* const defaultSensorNames[SENSOR_SLOTS] = {"Breath", "Bite", "Nod", "Tilt"};

SensorSettings DefaultSensorSettings(int slot) {
  SensorSettings s;
  s.present = true;
  s.canCalibrate = slot >= 2;
  s.sensorName = defaultSensorNames[slot];
  s.curveParams = sensitivityDefaults;
  s.midiCC = defaultMidiCC[slot];
  s.midiChannel = 0;
  s.midiMessage = 0;
  s.deviceOption = DEFAULT_DEVICE_OPTION;
  return s;
}

}  // namespace hlv
