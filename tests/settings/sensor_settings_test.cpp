/*
 * Checks the two texts around calibrating a sensor: the success message and the hint on how to
 * move, chosen from the sensor's name.
 */
#include "settings/sensor_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(CalibrationMessage, IsTheNameAndCalibrationSuccessful) {
  EXPECT_EQ(hlv::CalibrationMessage("Nod"), "Nod calibration successful");
  // An empty name is not treated specially, so the leading space stays.
  EXPECT_EQ(hlv::CalibrationMessage(""), " calibration successful");
}

TEST(CalibrationHint, TellsThePlayerWhatToDoForTheKindOfSensor) {
  // Blow gets the same verb as Breath. A name that suggests no known movement, or an empty one,
  // gets the general sentence.
  const struct {
    const char* name;
    const char* line;
  } cases[] = {
      {"Breath", "Now breathe through the sensor's full range"},
      {"Bite", "Now bite through the sensor's full range"},
      {"Nod", "Now nod through the sensor's full range"},
      {"Tilt", "Now tilt through the sensor's full range"},
      // Names as a controller may give them: any case, longer words.
      {"Nodder", "Now nod through the sensor's full range"},
      {"TILT-X", "Now tilt through the sensor's full range"},
      {"Blow", "Now breathe through the sensor's full range"},
      {"Pedal", "Now move the sensor through its full range"},
      {"", "Now move the sensor through its full range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hlv::CalibrationHint(c.name), c.line);
  }
}

}  // namespace
