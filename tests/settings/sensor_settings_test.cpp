/*
 * Checks the line shown after a calibration: the sensor's name is repeated as given, and the
 * instruction after it depends on what kind of sensor the name suggests.
 */
#include "settings/sensor_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(CalibrationMessage, TellsThePlayerWhatToDoForTheKindOfSensor) {
  const struct {
    const char* name;
    const char* line;
  } cases[] = {
      {"Breath", "Breath calibration successful: breathe through the sensor's full range now"},
      {"Bite", "Bite calibration successful: bite through the sensor's full range now"},
      {"Nod", "Nod calibration successful: nod through the sensor's full range now"},
      {"Tilt", "Tilt calibration successful: tilt through the sensor's full range now"},
      // Names as a controller may give them: any case, longer words.
      {"Nodder", "Nodder calibration successful: nod through the sensor's full range now"},
      {"TILT-X", "TILT-X calibration successful: tilt through the sensor's full range now"},
      {"Blow", "Blow calibration successful: breathe through the sensor's full range now"},
      {"Pedal", "Pedal calibration successful: move the sensor through its full range now"},
      {"", " calibration successful: move the sensor through its full range now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hlv::CalibrationMessage(c.name), c.line);
  }
}

}  // namespace
