// One emulated breath controller: its USB identity, what it keeps per sensor
// slot, and how it answers each request of the command set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/protocol.h"

namespace hlv::emu {

using Table = std::array<uint8_t, TABLE_POINTS>;

// What a slot keeps and what "make permanent" stores.
struct SlotSettings {
  MidiGroup midi{};
  CurveGroup curve{};
  Table table{};
};
using DeviceSettings = std::array<SlotSettings, SENSOR_SLOTS>;

// The fixed hardware side of a slot, set on the command line.
struct SlotIdentity {
  bool present = true;
  bool canCalibrate = false;
  std::string name;  // at most SENSOR_NAME_MAX bytes
};

struct DeviceConfig {
  uint16_t vendorId = CONTROLLER_VENDOR_ID;
  uint16_t productId = 22;
  uint16_t releaseNumber = 0x0500;
  std::string productString = "Halvane Breath Controller";
  std::string serialNumber;  // empty: the controller reports none
  std::array<SlotIdentity, SENSOR_SLOTS> slots;
  bool startPlugged = true;

  DeviceConfig();
};

// Settings of a controller that was never made permanent.
DeviceSettings FactorySettings();

// The table that maps every input to itself; a fresh controller uses it.
Table IdentityTable();

// Output of the table for a sensor input 0..127: point k sits at input 4k
// (point 32 at 127), with straight lines between points.
int ApplyTable(const Table& table, int input);

// A slow, musician-like sensor input 0..127 for the slot at a time in
// seconds: a breath swell with rests, an occasional bite, a nod, a tilt.
int SensorMotion(int slot, double seconds);

// How a slot's live value is made.
enum class LiveMode { Auto, Fixed, Off };

class EmulatedController {
 public:
  EmulatedController(DeviceConfig config, DeviceSettings saved);

  const DeviceConfig& Config() const { return config; }
  const DeviceSettings& Current() const { return current; }
  const DeviceSettings& Saved() const { return saved; }
  bool HasUnsavedChanges() const { return calibratedSinceSave || !SameSettings(current, saved); }

  // Answers one output report (report id first). Anything odd about it is
  // described in *oddity (left empty for a well-formed request); the reply is
  // what the device sends all the same.
  Reply Handle(const std::vector<uint8_t>& request, double nowSeconds, std::string* oddity);

  // True once after a CMD_MAKE_PERMANENT, so the owner can store the state.
  bool TakeSaveRequest();

  // Power lost: the device forgets everything that was not made permanent.
  void PowerCycle();

  void SetLive(int slot, LiveMode mode, int value = 0);
  LiveMode Live(int slot) const { return live[slot].mode; }
  int LiveValue(int slot) const { return live[slot].value; }

  static bool SameSettings(const DeviceSettings& a, const DeviceSettings& b);

 private:
  Reply Poll(double nowSeconds);

  struct LiveControl {
    LiveMode mode = LiveMode::Auto;
    int value = 0;
  };

  DeviceConfig config;
  DeviceSettings current;
  DeviceSettings saved;
  bool calibratedSinceSave = false;
  bool saveRequested = false;
  std::array<LiveControl, SENSOR_SLOTS> live;
  std::array<int, SENSOR_SLOTS> lastPolled;  // -1: not polled since power-up
};

}  // namespace hlv::emu
