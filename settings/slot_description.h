// One description of every setting of a sensor slot: the eight curve
// settings and the three MIDI combos. The window's labels and sliders, the
// range checks, the readable preset, hlvctl and the readings all take a
// setting's name, range and number scale from here, so that a person reads
// one number for one setting wherever it appears.
//
// Plain C++ without the toolkit: the texts are the untranslated originals,
// marked for the catalogues; fetch them with hlv::Tr (or wxGetTranslation)
// where they are shown.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "settings/sensor_settings.h"

namespace hlv {

// A slot's settings one by one, in one order: the curve settings in slider
// order (their indices are the CurveParam values), the MIDI combos in page
// order, then the device option, which the window never shows.
enum SlotSetting {
  SETTING_BENDING = PARAM_BENDING,
  SETTING_SYMMETRY = PARAM_SYMMETRY,
  SETTING_SENSOR_MIN = PARAM_SENSOR_MIN,
  SETTING_SENSOR_MAX = PARAM_SENSOR_MAX,
  SETTING_MIDI_MIN = PARAM_MIDI_MIN,
  SETTING_MIDI_MAX = PARAM_MIDI_MAX,
  SETTING_ATTACK_FILTER = PARAM_ATTACK_FILTER,
  SETTING_DECAY_FILTER = PARAM_DECAY_FILTER,
  SETTING_MIDI_CHANNEL = CURVE_PARAMS,
  SETTING_MIDI_MESSAGE,
  SETTING_MIDI_CC,
  SETTING_DEVICE_OPTION,
  SLOT_SETTINGS,
};

// How a person reads a setting. The controller holds a raw byte in
// rawMin..rawMax; a person reads and types a whole number in
// shownMin..shownMax, and one arrow key press on its slider moves the shown
// number by shownStep. A slider runs on the shown scale, so its position is
// the shown number.
struct SettingScale {
  int shownMin = 0;
  int shownMax = 0;
  int shownStep = 1;
  // The shown number nearest to what a raw value does. Raw values the scale
  // cannot tell apart (an odd window edge acts as the even one below) read
  // the same.
  int (*shownOf)(int raw) = nullptr;
  // The raw value a shown number stands for (shownMin..shownMax).
  int (*rawOf)(int shown) = nullptr;
  // What a raw value does, on the shown scale without rounding to a whole
  // number: 50.39 for a Symmetry of 128, 100 for a MIDI Max of 201 (which
  // acts as 200). Only the browser page asks for it; the readable preset
  // keeps the raw value itself where the shown number cannot give it back.
  double (*exactOf)(int raw) = nullptr;
  // The unit written after the number ("%"), or empty for a plain number;
  // fetched with hlv::Tr where it is shown, since languages set it apart
  // differently ("50 %").
  const char* unit = "";
  // For the combos the shown number is the entry's: the channel 1..16 and 17
  // for "Disable", the message and the controller number as their index;
  // the device option is its byte.
};

struct SlotSettingDescription {
  SlotSetting setting;
  const char* label;        // the window's label and hlvctl's: "Bending", "MIDI Channel"
  // The label on the window's page, with the letter Alt takes to the control
  // marked by "&": "&Bending", "MIDI Channe&l". No two of the controls that
  // show at once share a letter (a page, the buttons under the notebook),
  // nor with the menu bar. Nothing for a setting the window does not show.
  const char* pageLabel;
  const char* presetKey;    // the readable preset's key, never translated: "Bending"
  int rawMin;               // the controller's range
  int rawMax;
  SettingScale scale;
  // One line in a musician's words with the unit: what the setting does.
  const char* explanation;
};

// The table, in SlotSetting order.
extern const std::array<SlotSettingDescription, SLOT_SETTINGS> slotSettings;

// The curve settings' labels, in slider order: "Bending", "Symmetry", ...,
// "Decay Filter".
extern const std::array<const char*, CURVE_PARAMS> curveParamNames;

// slotSettings[setting], for a curve parameter's index too.
const SlotSettingDescription& DescriptionOf(int setting);

// The shown number of a raw value, and back; both clamp to their range.
int ShownValue(int setting, int raw);
int RawValue(int setting, int shown);
// What the raw value does on the shown scale (see SettingScale::exactOf).
double ExactShownValue(int setting, int raw);

// The shown number of a curve setting as a person reads it beside the
// slider and in the readings: "-12", "50" (no unit). The combos show their
// entries' texts instead (MidiChannelText and the others).
std::string ShownText(int setting, int raw);
// The same with the unit where the setting has one, as hlvctl prints it:
// "50%" ("50 %" in a language that sets the unit apart), "-12", "100".
std::string ShownTextWithUnit(int setting, int raw);
// A shown number (a slider's position) with the setting's unit, as a value
// field shows and takes it in every language: "50%".
std::string ShownNumberText(int setting, int shown);

// The raw value for a number typed on the shown scale: a whole number in the
// shown range, a sign allowed where the range has negative numbers, blanks
// around it allowed, the unit after it allowed. Nothing for anything else.
std::optional<int> RawValueFromText(int setting, const std::string& text);

// The shown range as a person reads it: "-127..127", "0..100".
std::string ShownRangeText(int setting);

// True when the raw value is in the controller's range.
bool RawInRange(int setting, int raw);

// Where a slot keeps a setting's raw value, and that value; the first
// setting (in table order) whose value is outside the controller's range, or
// -1 when all are in it.
int& SettingField(SlotValues& values, int setting);
int RawSettingOf(const SlotValues& values, int setting);
int FirstSettingOutOfRange(const SlotValues& values);

}  // namespace hlv
