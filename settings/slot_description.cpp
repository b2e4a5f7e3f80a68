/*
 * Holds the one table that describes each slot setting: its names, its raw range and the scale on
 * which the window shows it. The conversion functions look a setting up through DescriptionOf and
 * call the function pointers of its scale, so a new scale needs only its own small functions and a
 * table entry. Raw means the stored number, shown means the one a person reads. SettingField links
 * the same setting numbers to the fields of SlotValues. Setting numbers are not checked at run
 * time, while the table's order is checked when compiling.
 */
#include "settings/slot_description.h"

#include <cmath>

#include "app/text.h"

namespace hlv {

namespace {

int Clamped(int value, int first, int last) { return value < first ? first : value > last ? last : value; }

// Bending: 127 is a straight line; the sign says which way the curve bends.
constexpr int BENDING_CENTRE = 127;
// Raw 0..254 becomes -127..127, one step for one step, so nothing is lost in either direction.
int BendingShown(int raw) { return raw - BENDING_CENTRE; }
int BendingRaw(int shown) { return shown + BENDING_CENTRE; }
double BendingExact(int raw) { return raw - BENDING_CENTRE; }

// Symmetry and the filters: a share of the whole range, in percent.
double PercentExact(int raw) { return raw * 100.0 / SLIDER_MAX; }
// The 255 raw values share 101 percentages: raw 127 and 128 both show 50.
int PercentShown(int raw) { return int(std::lround(PercentExact(raw))); }
int PercentRaw(int shown) { return int(std::lround(shown * SLIDER_MAX / 100.0)); }

// The window's edges act on the curve's 0..127 scale: an odd raw value acts
// as the even one below it.
int EdgeShown(int raw) { return raw / 2; }
// Gives the even raw value: raw 101 shows as 50, and 50 goes back to 100. The top fits exactly,
// 127 to 254.
int EdgeRaw(int shown) { return shown * 2; }
// The division is between integers, so even the exact value is whole: raw 101 gives 50.0, not
// 50.5.
double EdgeExact(int raw) { return raw / 2; }

// Channels are stored from 0 and shown from 1.
int ChannelShown(int raw) { return raw + 1; }
int ChannelRaw(int shown) { return shown - 1; }
double ChannelExact(int raw) { return raw + 1; }

int Same(int value) { return value; }
double SameExact(int raw) { return raw; }

// The shown limits follow from the raw ones, -127 for raw 0 and 127 for raw 254; change SLIDER_MAX
// or the centre and they move along.
constexpr SettingScale bendingScale{-BENDING_CENTRE, SLIDER_MAX - BENDING_CENTRE, 1, BendingShown, BendingRaw,
                                    BendingExact, ""};
constexpr SettingScale percentScale{0, 100, 1, PercentShown, PercentRaw, PercentExact, "%"};
constexpr SettingScale edgeScale{0, SLIDER_MAX / 2, 1, EdgeShown, EdgeRaw, EdgeExact, ""};
constexpr SettingScale channelScale{1, MIDI_CHANNEL_COUNT, 1, ChannelShown, ChannelRaw, ChannelExact, ""};
constexpr SettingScale messageScale{0, MIDI_MESSAGE_COUNT - 1, 1, Same, Same, SameExact, ""};
constexpr SettingScale ccScale{0, MIDI_CC_COUNT - 1, 1, Same, Same, SameExact, ""};
// The controller takes the device option as one byte.
constexpr int DEVICE_OPTION_MAX = 255;
constexpr SettingScale byteScale{0, DEVICE_OPTION_MAX, 1, Same, Same, SameExact, ""};

}  // namespace

// Entries must stand in SlotSetting order, because DescriptionOf uses the setting number as the
// index. Texts in N_ are only marked for translation here and are translated where they are
// displayed; the plain preset key stays the same in every language.
constexpr std::array<SlotSettingDescription, SLOT_SETTINGS> slotSettings = {{
    {SETTING_BENDING, N_("Bending"), N_("&Bending"), "Bending", 0, SLIDER_MAX, bendingScale,
     N_("How the curve bends, -127 to 127: 0 is a straight line, above 0 an S-curve that is gentle at both "
         "ends and steep in the middle, below 0 steep at both ends and gentle in the middle")},
    {SETTING_SYMMETRY, N_("Symmetry"), N_("S&ymmetry"), "Symmetry", 0, SLIDER_MAX, percentScale,
     N_("Where the bend sits, in percent of the way through the sensor window: 50 is the middle, lower "
         "values move it towards soft playing, higher towards strong")},
    {SETTING_SENSOR_MIN, N_("Sensor Min"), N_("Sensor M&in"), "Sensor Min", 0, SLIDER_MAX, edgeScale,
     N_("The sensor input, 0 to 127, where the output starts to move; below it the output stays at "
         "MIDI Min")},
    {SETTING_SENSOR_MAX, N_("Sensor Max"), N_("Sensor Ma&x"), "Sensor Max", 0, SLIDER_MAX, edgeScale,
     N_("The sensor input, 0 to 127, where the output reaches MIDI Max; playing harder changes nothing "
         "more")},
    {SETTING_MIDI_MIN, N_("MIDI Min"), N_("MIDI Mi&n"), "MIDI Min", 0, SLIDER_MAX, edgeScale,
     N_("The MIDI value, 0 to 127, sent at the softest playing")},
    {SETTING_MIDI_MAX, N_("MIDI Max"), N_("MIDI M&ax"), "MIDI Max", 0, SLIDER_MAX, edgeScale,
     N_("The MIDI value, 0 to 127, sent at the strongest playing")},
    {SETTING_ATTACK_FILTER, N_("Attack Filter"), N_("Attac&k Filter"), "Attack Filter", 0, SLIDER_MAX,
     percentScale,
     N_("How much the controller smooths a rising output, in percent of its strongest smoothing: 0 follows "
         "your playing at once, higher values swell in more slowly")},
    {SETTING_DECAY_FILTER, N_("Decay Filter"), N_("&Decay Filter"), "Decay Filter", 0, SLIDER_MAX,
     percentScale,
     N_("How much the controller smooths a falling output, in percent of its strongest smoothing: 0 stops "
         "at once, higher values fade out more slowly")},
    {SETTING_MIDI_CHANNEL, N_("MIDI Channel"), N_("MIDI Channe&l"), "MIDI Channel", 0,
     CHANNEL_DISABLE, channelScale,
     N_("The MIDI channel, 1 to 16, this sensor sends on, or Disable to keep it silent")},
    {SETTING_MIDI_MESSAGE, N_("MIDI Message"), N_("MIDI Messa&ge"), "MIDI Message", 0,
     MIDI_MESSAGE_COUNT - 1, messageScale,
     N_("What this sensor sends: a control change, aftertouch, or pitch bend up, down or both ways")},
    {SETTING_MIDI_CC, N_("MIDI CC"), N_("MIDI &CC"), "MIDI CC", 0, MIDI_CC_COUNT - 1, ccScale,
     N_("The controller number, 0 to 127, that a control change message carries; 2 is Breath "
         "Controller")},
    {SETTING_DEVICE_OPTION, N_("device option"), nullptr, "device option", 0, DEVICE_OPTION_MAX, byteScale,
     N_("A byte the controller keeps for itself; the program carries it unchanged")},
}};

// Takes the labels from the table, so a renamed curve setting changes in one place.
constexpr std::array<const char*, CURVE_PARAMS> curveParamNames = {
    slotSettings[0].label, slotSettings[1].label, slotSettings[2].label, slotSettings[3].label,
    slotSettings[4].label, slotSettings[5].label, slotSettings[6].label, slotSettings[7].label};

namespace {
constexpr bool EveryCurveParamNamed() {
  for (const char* name : curveParamNames)
    if (name == nullptr) return false;
  return true;
}
// An entry left out at the end would be filled with zeros and a null label, and one out of place
// would describe the wrong setting; both stop the build here.
constexpr bool InSettingOrder() {
  for (int i = 0; i < SLOT_SETTINGS; ++i)
    if (slotSettings[std::size_t(i)].setting != i || slotSettings[std::size_t(i)].label == nullptr) return false;
  return true;
}
}  // namespace
static_assert(EveryCurveParamNamed(), "a name per curve parameter");
static_assert(InSettingOrder(), "one description per setting, in SlotSetting order");

// The index is not checked: setting must be in 0..SLOT_SETTINGS - 1, also for the functions below
// that call this.
const SlotSettingDescription& DescriptionOf(int setting) { return slotSettings[std::size_t(setting)]; }

int ShownValue(int setting, int raw) {
  const SlotSettingDescription& d = DescriptionOf(setting);
  // Clamps before and after the conversion, so a stray raw value still shows something on the
  // scale: Symmetry 300 is taken as 254 and shows 100.
  return Clamped(d.scale.shownOf(Clamped(raw, d.rawMin, d.rawMax)), d.scale.shownMin, d.scale.shownMax);
}

// Not an exact inverse of ShownValue on the percent scale: raw 200 shows as 79, and 79 gives raw
// 201. Converting a stored value there and back can therefore change it.
int RawValue(int setting, int shown) {
  const SlotSettingDescription& d = DescriptionOf(setting);
  return Clamped(d.scale.rawOf(Clamped(shown, d.scale.shownMin, d.scale.shownMax)), d.rawMin, d.rawMax);
}

// Skips the rounding: raw 200 of Symmetry gives about 78.74 where ShownValue gives 79.
double ExactShownValue(int setting, int raw) {
  const SlotSettingDescription& d = DescriptionOf(setting);
  return d.scale.exactOf(Clamped(raw, d.rawMin, d.rawMax));
}

std::string ShownText(int setting, int raw) { return std::to_string(ShownValue(setting, raw)); }

// Takes a number already on the shown scale, unlike ShownTextWithUnit, which converts a raw one,
// and appends the unit without going through the translation.
std::string ShownNumberText(int setting, int shown) {
  return std::to_string(shown) + DescriptionOf(setting).scale.unit;
}

std::string ShownTextWithUnit(int setting, int raw) {
  const char* unit = DescriptionOf(setting).scale.unit;
  if (*unit == '\0') return ShownText(setting, raw);
  // TRANSLATORS: a number and its unit, "50%"; write "%1$s %2$s" where the
  // language sets the unit apart ("50 %").
  return FillIn(Tr(N_("%1$s%2$s")), {ShownText(setting, raw), unit});
}

// Strips blanks and an optional unit, then a sign where the scale allows one, and accepts only
// digits after that. Input off the scale is refused, not clamped as in RawValue, so a typing slip
// does not turn into a setting.
std::optional<int> RawValueFromText(int setting, const std::string& text) {
  const SlotSettingDescription& d = DescriptionOf(setting);
  const std::string unit = d.scale.unit;
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return std::nullopt;
  std::string number = text.substr(begin, end - begin + 1);
  // The unit is removed only when something stands before it; a lone "%" stays and fails the digit
  // check. "50 %" also works, as the blanks before the unit are dropped next.
  if (!unit.empty() && number.size() > unit.size() &&
      number.compare(number.size() - unit.size(), unit.size(), unit) == 0) {
    number.erase(number.size() - unit.size());
    while (!number.empty() && (number.back() == ' ' || number.back() == '\t')) number.pop_back();
  }
  bool negative = false;
  // A sign is taken only on a scale that goes below zero. For Symmetry the '+' of "+50" stays in
  // place and is refused as a non-digit.
  if (!number.empty() && (number[0] == '-' || number[0] == '+') && d.scale.shownMin < 0) {
    negative = number[0] == '-';
    number.erase(0, 1);
  }
  // Three digits cover every shown range; more would only hide a typing slip.
  if (number.empty() || number.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    // With at most three digits the value stays below 1000 and cannot overflow.
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < d.scale.shownMin || value > d.scale.shownMax) return std::nullopt;
  // For Bending, "-87" has become -87 here and returns raw 40.
  return d.scale.rawOf(value);
}

std::string ShownRangeText(int setting) {
  const SettingScale& scale = DescriptionOf(setting).scale;
  return std::to_string(scale.shownMin) + ".." + std::to_string(scale.shownMax);
}

bool RawInRange(int setting, int raw) {
  const SlotSettingDescription& d = DescriptionOf(setting);
  return raw >= d.rawMin && raw <= d.rawMax;
}

// Returns a reference into values, valid as long as that object lives; writing through it changes
// the slot without a range check.
int& SettingField(SlotValues& values, int setting) {
  switch (setting) {
    case SETTING_MIDI_CHANNEL:
      return values.midiChannel;
    case SETTING_MIDI_MESSAGE:
      return values.midiMessage;
    case SETTING_MIDI_CC:
      return values.midiCC;
    case SETTING_DEVICE_OPTION:
      return values.deviceOption;
    default:
      // Every other number is used as a curveParams index, which works because the curve settings
      // are numbered 0..7; anything else would reach outside the array.
      return values.curveParams[std::size_t(setting)];
  }
}

int RawSettingOf(const SlotValues& values, int setting) {
  // The const_cast lets reading share SettingField's switch. The field is only read and returned
  // as a copy, so the const object is not modified.
  return SettingField(const_cast<SlotValues&>(values), setting);
}

// Checks the stored numbers, not the shown ones, and includes the device option. With several bad
// values the lowest setting number is returned; -1 means all are in range.
int FirstSettingOutOfRange(const SlotValues& values) {
  for (int setting = 0; setting < SLOT_SETTINGS; ++setting)
    if (!RawInRange(setting, RawSettingOf(values, setting))) return setting;
  return -1;
}

}  // namespace hlv
