// Finding and connecting a controller through the window: read-back into the
// controls, the notebook rebuild, open and read-back failures, the legacy
// warning and the choice between several controllers.
#include <algorithm>

#include <wx/listbox.h>
#include <wx/stattext.h>

#include "main_window_fixture.h"

namespace uitest {
namespace {

const char* const kPath = "/dev/hidraw3";
const char* const kProduct = "Aero Breath";

using ConnectionTest = MainWindowTest;

// Four slots that differ in each tested respect, so a value that lands in the wrong slot or
// control shows up. The flags are present and can calibrate, followed by the name, the MIDI reply
// and the curve reply. In the MIDI reply the channel counts from 0: 02 is channel 3, and 10 (16)
// is Disable.
std::array<SlotScript, kSlots> VariedSlots() {
  return {{
      {true, false, "Blow", "07 02 00 05 10 20 00 00  # CC 7, channel 3, Control Change, option 5, attack 16, decay 32",
       "40 50 10 E0 08 F0 00 00  # bending 64, symmetry 80, sensor 16..224, MIDI 8..240"},
      {true, false, "Lip", "00 05 01 03 00 FE 00 00  # CC 0, channel 6, Aftertouch, option 3, decay 254",
       "00 FE 00 FE FE 00 00 00  # falling curve"},
      {true, true, "Nodder", "4A 10 00 09 01 02 00 00  # CC 74, Disable, option 9",
       "7F 7F 20 D0 00 FE 00 00"},
      {true, false, "Tilter", "0D 0F 04 09 00 00 00 00  # CC 13, channel 16, Pitch Bend Both",
       "A0 30 00 FE 10 70 00 00"},
  }};
}

TEST_F(ConnectionTest, OneControllerFillsTheWindowWithoutAsking) {
  for (bool unsaved : {false, true}) {
    SCOPED_TRACE(unsaved ? "unsaved changes" : "all permanent");
    auto device = NewBus()->AddController(21, 0x0500, kProduct, kPath);
    // The replies must be queued before Open, because the window already connects while it opens.
    ScriptConnection(*device, VariedSlots(), unsaved);
    Open();

    EXPECT_EQ(hook.entered, 0);
    ASSERT_TRUE(frame->device);
    // An empty script proves that the connection made as many transactions as were queued; further
    // requests would get the fake's default reply and go unnoticed here.
    EXPECT_EQ(device->script.size(), 0u);
    EXPECT_EQ(Status(), "Aero Breath connected");
    EXPECT_EQ(LastMessage(), "Aero Breath connected");
    const auto messages = Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Waiting for controller..."), 0);
    EXPECT_EQ(frame->makePermanentButton->IsEnabled(), unsaved);

    // Sliders 0 to 5 come from the curve reply, 6 and 7 from the fifth and sixth bytes of the MIDI
    // reply. For Blow, 40 50 10 E0 08 F0 gives 64, 80, 16, 224, 8, 240, and 10 20 gives 16, 32.
    const int curve[kSlots][8] = {{64, 80, 16, 224, 8, 240, 16, 32},
                                  {0, 254, 0, 254, 254, 0, 0, 254},
                                  {127, 127, 32, 208, 0, 254, 1, 2},
                                  {160, 48, 0, 254, 16, 112, 0, 0}};
    const int midi[kSlots][4] = {{2, 0, 7, 5}, {5, 1, 0, 3}, {16, 0, 74, 9}, {15, 4, 13, 9}};  // channel, message, CC, option
    const char* const names[kSlots] = {"Blow", "Lip", "Nodder", "Tilter"};
    ASSERT_EQ(frame->notebook->GetPageCount(), 4u);
    for (int s = 0; s < kSlots; ++s) {
      SCOPED_TRACE(names[s]);
      for (int j = 0; j < hlv::CURVE_PARAMS; ++j) EXPECT_EQ(SliderValue(s, j), curve[s][j]) << "slider " << j;
      EXPECT_EQ(Combo(ID_MIDI_CHANNEL, s)->GetSelection(), midi[s][0]);
      EXPECT_EQ(Combo(ID_MIDI_MESSAGE, s)->GetSelection(), midi[s][1]);
      EXPECT_EQ(Combo(ID_MIDI_CC, s)->GetSelection(), midi[s][2]);
      EXPECT_EQ(frame->settings[s].deviceOption, midi[s][3]);
      EXPECT_EQ(frame->notebook->GetPageText(s), names[s]);
      // Slot 2, Nodder, is the one scripted as able to calibrate.
      EXPECT_EQ(frame->calibrateButtons[s]->IsShown(), s == 2);
    }

    // A connection shows what the controller holds: nothing to upload, and
    // polling starts at once.
    EXPECT_FALSE(frame->uploadTimer.IsRunning());
    EXPECT_EQ(frame->GetTitle(), kBareTitle);
    EXPECT_TRUE(frame->pollTimer.IsRunning());
    EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::POLL_INTERVAL_MS);
    Close();
  }
}

TEST_F(ConnectionTest, OlderFirmwareIsNotListed) {
  // One below release 0x0500, which the other tests connect to, so this pins the boundary.
  bus->AddController(21, 0x04FF, "Old Breath", kPath);
  Open();
  // The release number from the enumeration is enough to pass over the device; it is not opened to
  // find out.
  EXPECT_TRUE(bus->openedPaths.empty());
  EXPECT_FALSE(frame->device);
  EXPECT_EQ(LastMessage(), "Waiting for controller...");
  EXPECT_EQ(Status(), "No controller detected");
  EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
  EXPECT_EQ(frame->notebook->GetPageCount(), 4u);
}

TEST_F(ConnectionTest, OnlyThePresentSlotsGetPages) {
  auto device = bus->AddController(24, 0x0600, kProduct, kPath);
  auto slots = FourSlots();
  slots[1].present = false;
  slots[3].present = false;
  slots[2].canCalibrate = false;
  slots[2].name = "Sensor7";  // seven characters, no terminating zero
  ScriptConnection(*device, slots, false);
  Open();

  ASSERT_TRUE(frame->device);
  ASSERT_EQ(frame->notebook->GetPageCount(), 2u);
  // Notebook positions and slot numbers part ways here: with slot 1 absent, position 1 holds slot
  // 2. The image index still follows the slot, so code that starts from a tab position has to map
  // it back to a slot.
  EXPECT_EQ(frame->notebook->GetPage(0), frame->pages[0]);
  EXPECT_EQ(frame->notebook->GetPage(1), frame->pages[2]);
  EXPECT_EQ(frame->notebook->GetPageImage(0), 0);
  EXPECT_EQ(frame->notebook->GetPageImage(1), 2);
  EXPECT_EQ(frame->notebook->GetPageText(0), "Blow");
  EXPECT_EQ(frame->notebook->GetPageText(1), "Sensor7");
  EXPECT_FALSE(frame->calibrateButtons[2]->IsShown());

  // The absent slots' pages stay as disabled children of the notebook.
  for (int s : {1, 3}) {
    EXPECT_EQ(frame->pages[s]->GetParent(), frame->notebook);
    EXPECT_FALSE(frame->pages[s]->IsThisEnabled());
  }
  EXPECT_TRUE(frame->pages[0]->IsThisEnabled());
  EXPECT_TRUE(frame->pages[2]->IsThisEnabled());

  // Their MIDI combos are off; the present slots' are on.
  UpdateUI();
  for (int s = 0; s < kSlots; ++s) {
    const bool present = s == 0 || s == 2;
    // IsThisEnabled reads the combo's own flag. IsEnabled would also be false because of a
    // disabled parent and so could not show that the combo itself was switched off.
    EXPECT_EQ(Combo(ID_MIDI_CC, s)->IsThisEnabled(), present) << s;
    EXPECT_EQ(Combo(ID_MIDI_MESSAGE, s)->IsThisEnabled(), present) << s;
  }
  // One curve per present slot.
  EXPECT_EQ(frame->plot->GetSeriesCount(), 2u);
}

TEST_F(ConnectionTest, ReadBackFailureKeepsEarlierSlotsAndTheNotebook) {
  auto device = bus->AddController(22, 0x0500, kProduct, kPath);
  const auto slots = VariedSlots();
  // Each slot is read in three transactions: identify, MIDI, curve. Two slots succeed with six
  // answers, and the seventh transaction, the identify of slot 2, fails.
  for (int s = 0; s < 2; ++s) {
    device->Script(Answer(IdentifyReply(slots[s])));
    device->Script(Answer(slots[s].midiReply));
    device->Script(Answer(slots[s].curveReply));
  }
  device->Script(hlvtest::Failure(Exchange::Kind::ReadError, "read failed"));
  Open();

  EXPECT_FALSE(frame->device);
  // The count falls when the transport is destroyed, so 0 means the window let go of the device
  // after the error.
  EXPECT_EQ(device->openTransports, 0) << "the controller was not closed";
  const auto messages = Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2], "Error communicating with Aero Breath: read failed");
  EXPECT_EQ(messages.back(), "Waiting for controller...");
  EXPECT_EQ(Status(), "No controller detected");
  EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);

  // Slots 0 and 1 took the controller's values; 2 and 3 kept the defaults.
  EXPECT_EQ(SliderValue(0, 0), 64);
  EXPECT_EQ(SliderValue(0, 7), 32);
  EXPECT_EQ(SliderValue(1, 4), 254);
  EXPECT_EQ(SliderValue(2, 2), 0);
  EXPECT_EQ(SliderValue(3, 0), 127);
  // The notebook was not rebuilt.
  ASSERT_EQ(frame->notebook->GetPageCount(), 4u);
  const char* const tabs[kSlots] = {"Breath", "Bite", "Nod", "Tilt"};
  // The tabs still carry the default names although Blow and Lip had been read: names reach the
  // notebook with the rebuild, which needs a complete read-back.
  for (int s = 0; s < kSlots; ++s) EXPECT_EQ(frame->notebook->GetPageText(s), tabs[s]);
}

TEST_F(ConnectionTest, OpenFailureIsReportedAndRetried) {
  struct Case {
    hlv::OpenFailure why;
    bool udevHint;
  };
  for (const Case& c : {Case{hlv::OpenFailure::Other, false}, Case{hlv::OpenFailure::PermissionDenied, true}}) {
    SCOPED_TRACE(c.udevHint ? "permission denied" : "other");
    NewBus()->AddController(23, 0x0500, kProduct, kPath);
    bus->FailOpen(kPath, c.why);
    Open();
    EXPECT_FALSE(frame->device);
    const auto messages = Messages(2);  // after the welcome lines
    // The failure and the waiting line make two messages; a refused permission puts the udev hint
    // between them.
    ASSERT_EQ(messages.size(), c.udevHint ? 3u : 2u);
    EXPECT_EQ(messages[0], "Aero Breath could not be opened");
    if (c.udevHint) {
      // One more line pointing at the udev rule that grants access.
      EXPECT_NE(messages[1].find("udev"), std::string::npos) << messages[1];
    }
    EXPECT_EQ(messages.back(), "Waiting for controller...");
    EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);

    // The next attempts try again; the failure and the hint are said once
    // per appearance of the controller.
    auto count = [&](const std::string& part) {
      const auto all = Messages();
      return std::count_if(all.begin(), all.end(),
                           [&](const std::string& m) { return m.find(part) != std::string::npos; });
    };
    Tick(frame->pollTimer);
    Tick(frame->pollTimer);
    // One attempt from Open and one from each of the two ticks: the retries go on although they
    // add no messages.
    EXPECT_EQ(bus->openedPaths.size(), 3u);
    EXPECT_EQ(count("could not be opened"), 1);
    EXPECT_EQ(count("udev"), c.udevHint ? 1 : 0);
    // Unplug takes the entry off the bus but leaves the failure set by FailOpen, so the same path
    // fails again once it is back. The tick in between is needed: the window has to see a list
    // without the controller before its return counts as a new appearance.
    bus->Unplug(kPath);
    Tick(frame->pollTimer);
    bus->AddController(23, 0x0500, kProduct, kPath);
    Tick(frame->pollTimer);
    // The tick without a controller opened nothing, so the replugged one brings the count from 3
    // to 4.
    EXPECT_EQ(bus->openedPaths.size(), 4u);
    EXPECT_EQ(count("could not be opened"), 2) << "plugged in again: said again";
    EXPECT_EQ(count("udev"), c.udevHint ? 2 : 0);
    Close();
  }
}

// The legacy warning comes once each time such a controller turns up.
TEST_F(ConnectionTest, LegacyControllerIsWarnedAboutOncePerAppearance) {
  struct Case {
    std::vector<bool> present;  // what the probe finds at each attempt
    int warnings;
  };
  // A warning is due wherever a true follows a false or stands first. In the last case these are
  // attempts 1 and 4, so two warnings for four detections.
  const Case cases[] = {
      {{false, false}, 0},
      {{true, true}, 1},
      {{true, false, true}, 2},
      {{true, true, false, true, true}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.present));
    size_t attempt = 0;
    // Open makes the first attempt and each tick another, until the probe has used up the list.
    // The index stops at the last entry, so an extra probe repeats that answer instead of reading
    // past the end.
    Open([&] { return c.present[std::min(attempt++, c.present.size() - 1)]; });
    while (attempt < c.present.size()) Tick(frame->pollTimer);

    const auto messages = Messages();
    int warnings = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
      if (messages[i] != "WARNING: a breath controller with legacy firmware was detected") continue;
      ++warnings;
      ASSERT_LT(i + 1, messages.size());
      // rfind with position 0 tests for a prefix; the address that follows is not compared.
      EXPECT_EQ(messages[i + 1].rfind("Please download version 4.x or earlier of this software from our website at ", 0),
                0u);
    }
    EXPECT_EQ(warnings, c.warnings);
    Close();
  }
}

TEST_F(ConnectionTest, SeveralControllersAreChosenFromAListThatInsistsOnAnAnswer) {
  // Listed by product id, then in the bus's order.
  auto zeta = bus->AddController(24, 0x0500, "Zeta", "/dev/hidraw9", "Z-9");
  bus->AddController(21, 0x0500, "Alpha", "/dev/hidraw5", "A-1");
  bus->AddController(21, 0x0400, "Legacy", "/dev/hidraw6");
  bus->AddController(21, 0x0501, "Alpha", "/dev/hidraw7");
  ScriptConnection(*zeta, FourSlots(), false);

  std::vector<wxArrayString> listed;
  std::vector<wxString> captions;
  wxString texts;
  // Called once for each dialog shown. The first is cancelled, which must bring the list back, and
  // the second picks index 2, counted from 0, which is the entry "3: Zeta". Both showings are
  // recorded so that they can be compared.
  hook.answer = [&](wxDialog* dialog) {
    auto* choice = wxDynamicCast(dialog, wxSingleChoiceDialog);
    if (!choice) return wxID_CANCEL;
    captions.push_back(choice->GetTitle());
    for (wxWindow* child : choice->GetChildren()) {
      if (auto* list = wxDynamicCast(child, wxListBox)) listed.push_back(list->GetStrings());
      if (auto* text = wxDynamicCast(child, wxStaticText)) texts += text->GetLabel();
    }
    if (captions.size() == 1) return wxID_CANCEL;  // the user closes it: it comes back
    choice->SetSelection(2);
    return wxID_OK;
  };
  Open();

  EXPECT_EQ(hook.entered, 2);
  ASSERT_EQ(listed.size(), 2u);
  for (const wxArrayString& entries : listed) {
    // Four devices are on the bus, but Legacy with release 0x0400 is left out and takes no number.
    ASSERT_EQ(entries.size(), 3u);
    // Each unit told apart: by its serial number, or its path where it
    // reports none.
    EXPECT_EQ(entries[0], "1: Alpha (serial A-1)");
    // Both Alphas share product id and name, so the label needs something that tells the units
    // apart; this one was added without a serial number and falls back to its path.
    EXPECT_EQ(entries[1], "2: Alpha (at /dev/hidraw7)");
    EXPECT_EQ(entries[2], "3: Zeta (serial Z-9)");
  }
  EXPECT_EQ(captions[0], "Select controller");
  EXPECT_NE(texts.Find("Please select your controller from the list"), wxNOT_FOUND) << texts;
  // Just the chosen path was opened: the list is built from the enumeration, without touching the
  // other controllers.
  EXPECT_EQ(bus->openedPaths, std::vector<std::string>{"/dev/hidraw9"});
  EXPECT_TRUE(frame->device);
  // The chosen unit is named where the connection is told.
  EXPECT_EQ(Status(), "Zeta (serial Z-9) connected");
  const auto messages = Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Zeta (serial Z-9) connected"), messages.end());
}

}  // namespace
}  // namespace uitest
