// The Edit menu on the real window: every kind of change to the settings
// can be taken back and made again, each undone change reaches the controller
// by the normal upload, and the menu names the change.
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/textdlg.h>

#include "device/controller.h"
#include "preset/preset_file.h"
#include "preset/shape_files.h"
#include "settings/setting_request.h"
#include "settings/settings_snippet.h"
#include "main_window_fixture.h"

namespace uitest {
namespace {

// Drives the real main window against a scripted fake controller. Connect attaches the device and
// opens the window; from there the tests act through the fixture's clicks, choices and slider
// moves, let RunUpload send the result, and compare the window's state with the requests the fake
// recorded. A test that looks at one upload notes the size of that request list first, so that
// earlier writes don't count.
class EditTest : public MainWindowTest {
 protected:
  // The controller is on the bus and its answers are scripted before Open, so the opening window
  // finds a device that can reply. ASSERT_TRUE returns without a value, so this has to be a void
  // method and hands the device over through the member.
  void Connect() {
    device = bus->AddController(21, 0x0500, "Aero Breath", "/dev/hidraw4");
    ScriptConnection(*device, FourSlots(), false);
    Open();
    ASSERT_TRUE(frame->device);
  }

  // A menu item's text as the menu shows it, without mnemonic and shortcu
  wxString MenuText(int id) const { return frame->GetMenuBar()->FindItem(id)->GetItemLabelText(); }
  bool MenuEnabled(int id) const { return frame->GetMenuBar()->IsEnabled(id); }

  // What the last upload sent for a slot: its MIDI group and curve group.
  std::pair<hlv::Request, hlv::Request> SentFor(int slot, size_t from) const {
    // Both requests start value-initialised. If no write for the slot is found after `from`, they
    // stay that way and a comparison with the expected request fails.
    std::pair<hlv::Request, hlv::Request> sent{};
    for (const hlv::Request& r : Writes(*device, from)) {
      // Byte 1 is the command, with the slot added to the group's base: slot 2's curve group is
      // CMD_WRITE_CURVE + 2. A later match overwrites an earlier one, so the last write sent wins.
      if (r[1] == hlv::CMD_WRITE_MIDI + slot) sent.first = r;
      if (r[1] == hlv::CMD_WRITE_CURVE + slot) sent.second = r;
    }
    return sent;
  }

  // The locker opens the clipboard and closes it again on leaving the scope, so the text is in
  // place and the clipboard free before the window's own copy or paste opens it.
  static void PutOnClipboard(const wxString& text) {
    wxClipboardLocker clipboard;
    ASSERT_TRUE(!!clipboard);
    // SetData takes ownership of the data object, so it is not deleted here.
    ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject(text)));
  }
  // An empty string stands both for a clipboard that can't be opened and for one without text.
  static wxString ClipboardText() {
    wxClipboardLocker clipboard;
    wxTextDataObject data;
    if (!clipboard || !wxTheClipboard->GetData(data)) return wxString();
    return data.GetText();
  }

  void ShowPage(int slot) { frame->notebook->SetSelection(static_cast<size_t>(slot)); }

  // The shapes menu of a page as its button would show it: the entries'
  // texts, separators as "-".
  std::vector<std::string> ShapesMenu(int slot) {
    // The entries' ids carry no slot; the page a shape is meant for is passed through shapesSlot,
    // which therefore has to be set before the menu is built or an entry chosen.
    frame->shapesSlot = slot;
    // The menu is built anew for this call and owned here; the texts are copied out before it is
    // destroyed.
    std::unique_ptr<wxMenu> menu(frame->BuildShapesMenu());
    std::vector<std::string> texts;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
      texts.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().utf8_string());
    }
    return texts;
  }
  // Chooses a shapes menu entry by its text.
  void ChooseShape(int slot, const std::string& text) {
    // Besides listing the entries, this call sets shapesSlot, so the command sent below lands on
    // the wanted page.
    const std::vector<std::string> entries = ShapesMenu(slot);
    const auto found = std::find(entries.begin(), entries.end(), text);
    ASSERT_NE(found, entries.end()) << text;
    // Shape ids run on without a gap over separators, so those don't count. "Hard" has Linear and
    // Soft before it and gets ID_SHAPE_FIRST + 2; a first shape of the user's, at position 10
    // behind nine built-in ones and a separator, gets ID_SHAPE_FIRST + 9.
    int index = 0;
    for (auto it = entries.begin(); it != found; ++it) index += *it == "-" ? 0 : 1;
    Menu(text == "Save as Shape..." ? ID_SAVE_SHAPE : ID_SHAPE_FIRST + index);
  }

  // Set by Connect. Its request list is the record of what the window sent.
  std::shared_ptr<FakeDeviceState> device;
};

// Runs the same round for each way of changing settings: change, upload, undo, upload, redo,
// upload. A new way to change settings belongs in the table, with the name Undo should show for
// it.
TEST_F(EditTest, EveryKindOfChangeIsUndoneAndRedoneAndSent) {
  struct Case {
    const char* kind;
    std::function<void()> change;
    std::string menuName;  // the change as Undo names it
  };
  const Case cases[] = {
      {"slider drag",
       [this] {
         // One drag: many slider events, then the end of the drag.
         for (int v : {120, 100, 80, 40}) MoveSlider(0, hlv::PARAM_BENDING, v);
         // The end of the drag is sent straight to the slider, so the event has to be given the
         // slider's id and object by hand.
         wxScrollEvent end(wxEVT_SCROLL_CHANGED, frame->sliders[0][hlv::PARAM_BENDING]->GetId());
         end.SetEventObject(frame->sliders[0][hlv::PARAM_BENDING]);
         frame->sliders[0][hlv::PARAM_BENDING]->ProcessWindowEvent(end);
       },
       "Bending on Blow"},
      {"combo choice", [this] { Choose(ID_MIDI_CHANNEL, 1, 5); }, "MIDI Channel on Lip"},
      {"Reset sensitivity",
       [this] {
         // Gives the reset something to change. The move is uploaded first and leaves a history
         // step of its own, which is why the steps are compared relatively below.
         MoveSlider(2, hlv::PARAM_SYMMETRY, 30);
         RunUpload();
         Click(ID_RESET_SENSITIVITY + ID_SLOT_STRIDE * 2);
       },
       "Reset sensitivity on Nodder"},
      {"preset load",
       [this] {
         // Slot 3 differs from the defaults in both its curve and its CC, so both groups are put
         // to the test. The name in the menu, "tone", is the file's name without folder and
         // extension.
         hlv::PresetSlots slots = hlv::DefaultPresetSlots();
         slots[3].curveParams = {10, 20, 30, 40, 50, 60, 70, 80};
         slots[3].midiCC = 40;
         const wxString path = wxString(home) + "/tone.json";
         ASSERT_TRUE(hlv::WritePresetFile(path, slots, {"Breath", "Bite", "Nod", "Tilt"}));
         frame->LoadPresetFile(path);
       },
       "Load preset tone"},
      {"paste",
       [this] {
         hlv::SensorSnippet snippet;
         snippet.curveParams = {1, 2, 3, 4, 5, 6, 7, 8};
         // The channel counts from 0 here, so 4 is the channel shown as 5.
         snippet.midi = hlv::SnippetMidi{4, hlv::MSG_AFTERTOUCH, 2};
         PutOnClipboard(hlv::FormatSnippet(snippet));
         // Paste goes to the page being shown, so the page is chosen before the command.
         ShowPage(1);
         Menu(ID_PASTE_SENSOR);
       },
       "Paste on Lip"},
      {"curve shape", [this] { ChooseShape(3, "Hard"); }, "Shape Hard on Tilter"},
      {"hlvctl set",
       [this] {
         hlv::SettingRequest request;
         // Written in lower case on purpose of the lookup: the menu still names the sensor "Lip".
         request.sensor = "lip";
         request.setting = hlv::PARAM_SYMMETRY;
         request.value = 30;
         frame->ApplyHandedRequest(hlv::EncodeHandOff(request));
       },
       "Symmetry on Lip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Connect();
    EXPECT_FALSE(MenuEnabled(wxID_UNDO));
    EXPECT_EQ(MenuText(wxID_UNDO), "Undo");
    c.change();
    RunUpload();
    const hlv::SettingsSnapshot changed = frame->CurrentSettings();
    // The history of the preparation, if any, is one step further back.
    const size_t steps = frame->history.UndoSteps();
    ASSERT_TRUE(MenuEnabled(wxID_UNDO));
    EXPECT_EQ(MenuText(wxID_UNDO), "Undo " + c.menuName);

    // Taken after the change's own upload, so that SentFor sees just what the undo sends.
    size_t mark = device->requests.size();
    Menu(wxID_UNDO);
    EXPECT_EQ(frame->history.UndoSteps(), steps - 1) << "the change is one step";
    EXPECT_EQ(MenuText(wxID_REDO), "Redo " + c.menuName);
    EXPECT_EQ(ArmedFor(frame->uploadTimer), hlv::UPLOAD_DELAY_MS) << "an undone change is uploaded like any";
    RunUpload();
    const hlv::SettingsSnapshot undone = frame->CurrentSettings();
    EXPECT_FALSE(hlv::SameSnapshot(undone, changed));
    for (int s = 0; s < kSlots; ++s) {
      SCOPED_TRACE(s);
      const auto sent = SentFor(s, mark);
      // Only what changed goes back; the slots the change never touched are
      // sent as they stand.
      EXPECT_EQ(sent.second, hlv::MakeWriteCurveRequest(s, frame->settings[s]));
      EXPECT_EQ(sent.first, hlv::MakeWriteMidiRequest(s, frame->settings[s]));
      // The sliders have to follow the undone settings too, not just the data behind them.
      for (int j = 0; j < hlv::CURVE_PARAMS; ++j) EXPECT_EQ(SliderValue(s, j), undone[s].curveParams[j]);
    }

    mark = device->requests.size();
    Menu(wxID_REDO);
    RunUpload();
    EXPECT_TRUE(hlv::SameSnapshot(frame->CurrentSettings(), changed));
    // Slot 0 is looked at even when the change was on another page, since an upload writes all the
    // slots.
    EXPECT_EQ(SentFor(0, mark).second, hlv::MakeWriteCurveRequest(0, frame->settings[0]));
    EXPECT_FALSE(MenuEnabled(wxID_REDO));
    EXPECT_EQ(MenuText(wxID_UNDO), "Undo " + c.menuName);
    // The next round needs an empty history and a bus without this controller, so the window is
    // closed first and the bus replaced after it.
    Close();
    NewBus();
  }
}

// Two changes of different kinds are two steps and come back newest first: the CC returns from 7
// to 2 while Bending keeps its 90, and the second undo returns Bending to 127.
TEST_F(EditTest, UndoBringsBackTheValuesBeforeTheChange) {
  Connect();
  MoveSlider(0, hlv::PARAM_BENDING, 90);
  Choose(ID_MIDI_CC, 0, 7);
  ASSERT_EQ(frame->settings[0].midiCC, 7);
  Menu(wxID_UNDO);
  EXPECT_EQ(frame->settings[0].midiCC, 2);
  EXPECT_EQ(Combo(ID_MIDI_CC, 0)->GetSelection(), 2) << "the combo shows the value undone";
  EXPECT_EQ(SliderValue(0, hlv::PARAM_BENDING), 90);
  Menu(wxID_UNDO);
  EXPECT_EQ(SliderValue(0, hlv::PARAM_BENDING), 127);
  EXPECT_TRUE(frame->edits.Has(0, hlv::PARAM_BENDING)) << "an undone value is still the user's edit";
  // A new change forgets what was undone.
  ASSERT_TRUE(MenuEnabled(wxID_REDO));
  MoveSlider(1, hlv::PARAM_MIDI_MAX, 200);
  EXPECT_FALSE(MenuEnabled(wxID_REDO));
  EXPECT_EQ(MenuText(wxID_REDO), "Redo");
  EXPECT_EQ(MenuText(wxID_UNDO), "Undo MIDI Max on Lip");
}

TEST_F(EditTest, ResetSensitivityIsLogged) {
  Connect();
  MoveSlider(1, hlv::PARAM_BENDING, 30);
  // A page's control has the id of the first page's plus ID_SLOT_STRIDE per slot, so one stride
  // means Lip, slot 1.
  Click(ID_RESET_SENSITIVITY + ID_SLOT_STRIDE);
  EXPECT_EQ(LastMessage(), "Lip sensitivity reset");
}

TEST_F(EditTest, TheShortcutsReachUndoAndRedo) {
  Connect();
  wxMenuItem* undo = frame->GetMenuBar()->FindItem(wxID_UNDO);
  wxMenuItem* redo = frame->GetMenuBar()->FindItem(wxID_REDO);
  // GetAccel returns a new entry that the caller has to delete.
  std::unique_ptr<wxAcceleratorEntry> undoKey(undo->GetAccel());
  std::unique_ptr<wxAcceleratorEntry> redoKey(redo->GetAccel());
  ASSERT_TRUE(undoKey && redoKey);
  EXPECT_EQ(undoKey->ToString(), "Ctrl+Z");
  EXPECT_EQ(redoKey->ToString(), "Ctrl+Shift+Z");
  // The item's own shortcut is the one its label shows; Ctrl+Y works beside it as an extra
  // accelerator.
  ASSERT_EQ(redo->GetExtraAccels().size(), 1u);
  EXPECT_EQ(redo->GetExtraAccels()[0].ToString(), "Ctrl+Y");
}

// The text carries values on the scale the user sees: Bending stored as 40 is written as 40 - 127
// = -87.
TEST_F(EditTest, ASensorsSettingsAreCopiedAsTextAndPastedIntoAnother) {
  Connect();
  MoveSlider(0, hlv::PARAM_BENDING, 40);
  MoveSlider(0, hlv::PARAM_MIDI_MAX, 200);
  ShowPage(0);
  Menu(ID_COPY_SENSOR);
  EXPECT_EQ(LastMessage(), "Settings of Blow copied");
  const wxString copied = ClipboardText();
  EXPECT_TRUE(copied.StartsWith(wxString(hlv::SNIPPET_HEADER) + "\nBending: -87\n")) << copied;
  EXPECT_EQ(copied.Find("MIDI Channel"), wxNOT_FOUND) << "the MIDI assignment only when asked for";

  ShowPage(2);
  // Sends the slider moves made above, so that they are not counted among the paste's writes.
  RunUpload();
  const size_t mark = device->requests.size();
  Menu(ID_PASTE_SENSOR);
  EXPECT_EQ(LastMessage(), "Settings pasted into Nodder");
  EXPECT_EQ(frame->CurrentSettings()[2].curveParams, frame->CurrentSettings()[0].curveParams);
  EXPECT_EQ(frame->settings[2].midiCC, 12) << "the MIDI assignment stays the sensor's own";
  EXPECT_TRUE(frame->edits.Has(2, hlv::PARAM_MIDI_MAX)) << "a pasted value is the user's edit";
  RunUpload();
  // The paste touched one sensor, yet the upload covers all four slots with eight writes each, 32
  // in all.
  EXPECT_EQ(Writes(*device, mark).size(), 4u * 8u);

  ShowPage(1);
  Menu(ID_COPY_SENSOR_WITH_MIDI);
  EXPECT_NE(ClipboardText().Find("MIDI CC: 1\n"), wxNOT_FOUND) << ClipboardText();
}

// A refused paste must leave the settings, the upload timer and the history as they were. That is
// also what lets the cases share one connection: no case starts from another's leftovers.
TEST_F(EditTest, APasteThatCannotBeTakenChangesNothingAndSaysWhy) {
  Connect();
  hlv::SensorSnippet clash;  // CC 2 on channel 1 is Blow's
  clash.midi = hlv::SnippetMidi{0, hlv::MSG_CONTROL_CHANGE, 2};
  const std::string clashing = hlv::FormatSnippet(clash);
  struct Case {
    wxString clipboard;
    std::vector<std::string> lines;
  };
  // The three cases fail at different stages: text without the header, a line whose value is out
  // of range (Bending ends at 127), and a well-formed snippet that clashes with another sensor.
  const Case cases[] = {
      {"just a chat message", {"Cannot paste sensor settings into Lip", "The text has no line \"HLVMidiBreathCtrl sensor settings, version 2\""}},
      {wxString(hlv::SNIPPET_HEADER) + "\nBending: 300\n",
       {"Cannot paste sensor settings into Lip", "Line 2: \"Bending\" cannot be \"300\""}},
      {wxString::FromUTF8(clashing),
       {"Failed changing MIDI CC for Lip sensor. No two sensors must be set to the same combination of MIDI "
        "Channel, Message or CCs",
        "Blow already sends CC 2 [Breath Controller] on channel 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    PutOnClipboard(c.clipboard);
    ShowPage(1);
    const hlv::SettingsSnapshot before = frame->CurrentSettings();
    const size_t mark = MessageCount();
    Menu(ID_PASTE_SENSOR);
    EXPECT_EQ(Messages(mark), c.lines);
    EXPECT_TRUE(hlv::SameSnapshot(frame->CurrentSettings(), before));
    EXPECT_FALSE(frame->uploadTimer.IsRunning());
    EXPECT_FALSE(MenuEnabled(wxID_UNDO));
  }
}

TEST_F(EditTest, ABSwitchesBetweenTwoSetsWhileTheControllerFollows) {
  Connect();
  auto ab = [this] { return frame->GetStatusBar()->GetStatusText(2); };
  auto bending = [this] { return frame->settings[0].curveParams[hlv::PARAM_BENDING]; };
  // What the controller got last for slot 0's bending.
  auto sentBending = [this](size_t from) {
    // -1 can't be a byte sent, so it shows that no curve write for slot 0 was found. Bending is
    // the first value after the command, at byte 2, and the last write wins.
    int value = -1;
    for (const hlv::Request& r : Writes(*device, from)) {
      if (r[1] == hlv::CMD_WRITE_CURVE) value = r[2];
    }
    return value;
  };
  EXPECT_EQ(ab(), "Settings A");
  EXPECT_EQ(frame->abButton->GetLabelText(), "Switch to B");
  MoveSlider(0, hlv::PARAM_BENDING, 60);
  RunUpload();

  Click(ID_AB_SWITCH);  // B starts as A stands
  EXPECT_EQ(ab(), "Settings B");
  EXPECT_EQ(frame->abButton->GetLabelText(), "Switch to A");
  EXPECT_EQ(frame->GetMenuBar()->FindItem(ID_AB_SWITCH)->GetItemLabelText(), "Switch to A");
  EXPECT_EQ(bending(), 60);
  // From here the sets differ, A with 60 and B with 200, so the value read tells which one is
  // active.
  MoveSlider(0, hlv::PARAM_BENDING, 200);
  RunUpload();

  size_t mark = device->requests.size();
  Menu(ID_AB_SWITCH);  // the key
  EXPECT_EQ(ab(), "Settings A");
  EXPECT_EQ(SliderValue(0, hlv::PARAM_BENDING), 60);
  EXPECT_EQ(ArmedFor(frame->uploadTimer), hlv::UPLOAD_DELAY_MS) << "a switch is uploaded like any change";
  RunUpload();
  EXPECT_EQ(sentBending(mark), 60);

  mark = device->requests.size();
  Click(ID_AB_SWITCH);
  RunUpload();
  EXPECT_EQ(sentBending(mark), 200);
  EXPECT_EQ(ab(), "Settings B");

  // Taking a switch back switches back; B keeps its edit.
  EXPECT_EQ(MenuText(wxID_UNDO), "Undo Switch to B");
  // Only the switch is taken back. B's 200 is kept, as the redo below shows.
  Menu(wxID_UNDO);
  EXPECT_EQ(ab(), "Settings A");
  EXPECT_EQ(bending(), 60);
  EXPECT_EQ(frame->abButton->GetLabelText(), "Switch to B");
  Menu(wxID_REDO);
  EXPECT_EQ(ab(), "Settings B");
  EXPECT_EQ(bending(), 200);

  // Make permanent stores the active set: what was just uploaded.
  mark = device->requests.size();
  // The redo armed an upload. It has to run before the click, so that the controller holds B's 200
  // when told to store what it has.
  RunUpload();
  EXPECT_EQ(sentBending(mark), 200);
  ASSERT_TRUE(frame->makePermanentButton->IsEnabled());
  Click(ID_MAKE_PERMANENT);
  EXPECT_EQ(device->requests.back()[1], hlv::CMD_MAKE_PERMANENT);
  EXPECT_EQ(LastMessage(), "Permanent changes successful");
}

TEST_F(EditTest, AShapeFromThePageGivesTheSensorItsCurveAndTheUsersOwnAreKeptAsFiles) {
  Connect();
  // Keeps the saved shapes inside the test's home folder.
  frame->shapesFolder = home + "/config/HLVMidiBreathCtrl/shapes";
  EXPECT_EQ(ShapesMenu(1), (std::vector<std::string>{"Linear", "Soft", "Hard", "Late start", "Early full",
                                                      "Capped output", "S-curve", "Raised floor", "Inverted", "-",
                                                      "Save as Shape..."}));
  // A filter value other than the default, so that the 10 at the end of the curves below shows
  // whether a shape left the filter alone.
  MoveSlider(1, hlv::PARAM_DECAY_FILTER, 10);
  RunUpload();
  const size_t mark = device->requests.size();
  ChooseShape(1, "Soft");
  EXPECT_EQ(frame->CurrentSettings()[1].curveParams, (hlv::CurveParams{90, 254, 0, 128, 0, 254, 0, 10}))
      << "a built-in shape keeps the sensor's filters";
  EXPECT_EQ(LastMessage(), "Shape Soft applied to Lip");
  EXPECT_EQ(MenuText(wxID_UNDO), "Undo Shape Soft on Lip");
  RunUpload();
  bool sent = false;
  for (const hlv::Request& r : Writes(*device, mark)) {
    if (r == hlv::MakeWriteCurveRequest(1, frame->settings[1])) sent = true;
  }
  EXPECT_TRUE(sent) << "the shape reaches the controller";

  // Kept as the user's own: a readable file, then an entry of every menu.
  int asked = 0;
  // Answers every dialog in turn. The first save is named "Tenor", the second "a/b", the third
  // "Tenor" again; the fourth dialog is the replace question, no text entry, and gets No.
  hook.answer = [&](wxDialog* dialog) {
    ++asked;
    auto* entry = wxDynamicCast(dialog, wxTextEntryDialog);
    if (!entry) return wxID_NO;  // "replace it?"
    entry->SetValue(asked == 1 ? "Tenor" : asked == 2 ? "a/b" : "Tenor");
    return wxID_OK;
  };
  ChooseShape(1, "Save as Shape...");
  EXPECT_EQ(LastMessage(), "Shape Tenor saved in " + frame->shapesFolder);
  EXPECT_TRUE(wxFileExists(frame->shapesFolder + "/Tenor.shape"));
  EXPECT_EQ(ShapesMenu(0).at(10), "Tenor");
  ChooseShape(2, "Tenor");
  // Nodder's own decay filter was never moved, so its 10 can only come from the saved shape.
  EXPECT_EQ(frame->CurrentSettings()[2].curveParams, (hlv::CurveParams{90, 254, 0, 128, 0, 254, 0, 10}))
      << "the user's shape gives all eight";

  // A name that is no file name is refused, and a shape is replaced only when
  // the user says so.
  size_t at = MessageCount();
  ChooseShape(3, "Save as Shape...");
  EXPECT_EQ(Messages(at), (std::vector<std::string>{
                              "Shape a/b not saved",
                              "A shape's name cannot begin with a dot, begin or end with a blank, or hold any of / \\ "
                              ": * ? \" < > |"}));
  at = MessageCount();
  ChooseShape(3, "Save as Shape...");
  EXPECT_EQ(asked, 4) << "the replace question";
  EXPECT_TRUE(Messages(at).empty());
  // The file still holds Lip's Bending of 90: declining the question left it as it was, without a
  // message.
  EXPECT_EQ(hlv::ReadUserShapes(frame->shapesFolder, nullptr).at(0).params[hlv::PARAM_BENDING], 90);
}

TEST_F(EditTest, AChangeHandedOverByHlvctlIsMadeAsIfMadeHere) {
  Connect();
  hlv::SettingRequest shape;
  shape.kind = hlv::SettingRequest::Kind::Shape;
  // A sensor can be given by number as well as by name, counted from 0: "2" is Nodder.
  shape.sensor = "2";
  shape.shape = "Inverted";
  frame->ApplyHandedRequest(hlv::EncodeHandOff(shape));
  EXPECT_EQ(frame->CurrentSettings()[2].curveParams, (hlv::CurveParams{127, 127, 254, 0, 0, 254, 0, 0}));
  EXPECT_EQ(ArmedFor(frame->uploadTimer), hlv::UPLOAD_DELAY_MS);
  EXPECT_EQ(MenuText(wxID_UNDO), "Undo Shape Inverted on Nodder");

  hlv::SettingRequest clash;  // CC 2 on channel 1 is Blow's
  clash.sensor = "Lip";
  clash.setting = hlv::SETTING_MIDI_CC;
  clash.value = 2;
  // Differs from the clash in the sensor alone, so the unknown name is what gets reported, not the
  // CC.
  hlv::SettingRequest nobody = clash;
  nobody.sensor = "Kazoo";
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } refused[] = {
      {hlv::EncodeHandOff(clash),
       {"Failed changing MIDI CC for Lip sensor. No two sensors must be set to the same combination of MIDI "
        "Channel, Message or CCs",
        "Blow already sends CC 2 [Breath Controller] on channel 1"}},
      {hlv::EncodeHandOff(nobody), {"hlvctl asked for a change of sensor \"Kazoo\", which the controller does not have"}},
      {"hlvctl:set\nLip\n0\n999", {"hlvctl handed over a change this window cannot read"}},
  };
  // Taken with the Inverted shape already applied, so a refusal must not disturb that change
  // either.
  const hlv::SettingsSnapshot before = frame->CurrentSettings();
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    const size_t mark = MessageCount();
    frame->ApplyHandedRequest(c.text);
    EXPECT_EQ(Messages(mark), c.lines);
    EXPECT_TRUE(hlv::SameSnapshot(frame->CurrentSettings(), before));
  }
}

TEST_F(EditTest, AValueTypedBesideASliderMovesItOnTheScaleTheFieldShows) {
  Connect();
  // What typing and then Enter (or leaving the field) sends.
  auto type = [this](int slot, int param, const wxString& text, bool enter) {
    wxTextCtrl* field = frame->valueFields[slot][param];
    // ChangeValue sends no text event and clears the modified flag, so MarkDirty has to follow it
    // for the text to count as typed.
    field->ChangeValue(text);
    field->MarkDirty();
    if (enter) {
      wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
      event.SetEventObject(field);
      event.SetString(text);
      field->ProcessWindowEvent(event);
    } else {
      wxFocusEvent event(wxEVT_KILL_FOCUS, field->GetId());
      event.SetEventObject(field);
      field->ProcessWindowEvent(event);
    }
  };
  // -87 + 127 = 40 is the stored value; the slider's position stays on the shown scale.
  type(0, hlv::PARAM_BENDING, "-87", true);
  EXPECT_EQ(SliderValue(0, hlv::PARAM_BENDING), 40) << "Bending is typed on its -127..127 scale";
  EXPECT_EQ(SliderPosition(0, hlv::PARAM_BENDING), -87);
  // The blank in front is accepted and gone once the field is redrawn. The stored value is twice
  // the shown one: 100 becomes 200.
  type(0, hlv::PARAM_MIDI_MAX, " 100", false);
  EXPECT_EQ(SliderValue(0, hlv::PARAM_MIDI_MAX), 200) << "MIDI Max is typed on its 0..127 scale";
  EXPECT_EQ(frame->valueFields[0][hlv::PARAM_MIDI_MAX]->GetValue(), "100");
  EXPECT_EQ(ArmedFor(frame->uploadTimer), hlv::UPLOAD_DELAY_MS);
  EXPECT_TRUE(frame->edits.Has(0, hlv::PARAM_MIDI_MAX));
  EXPECT_EQ(MenuText(wxID_UNDO), "Undo MIDI Max on Blow");
  Menu(wxID_UNDO);
  EXPECT_EQ(frame->valueFields[0][hlv::PARAM_MIDI_MAX]->GetValue(), "127");
  EXPECT_EQ(SliderValue(0, hlv::PARAM_BENDING), 40) << "each typed value is a step of its own";

  const hlv::SettingsSnapshot before = frame->CurrentSettings();
  const size_t mark = MessageCount();
  // 128 is one past the end of the range. "1e2" would be 100 as a floating-point number, but is
  // refused as no whole number. One is sent by Enter and the other by leaving the field, so both
  // ways report.
  type(1, hlv::PARAM_MIDI_MIN, "128", true);
  type(1, hlv::PARAM_SYMMETRY, "1e2", false);
  EXPECT_EQ(Messages(mark), (std::vector<std::string>{"MIDI Min takes a whole number from 0 to 127, not \"128\"",
                                                      "Symmetry takes a whole number from 0 to 100, not \"1e2\""}));
  EXPECT_EQ(frame->valueFields[1][hlv::PARAM_MIDI_MIN]->GetValue(), "0") << "the field shows the slider again";
  EXPECT_TRUE(hlv::SameSnapshot(frame->CurrentSettings(), before));
  // A value being typed is not overwritten by a redraw.
  frame->valueFields[2][hlv::PARAM_BENDING]->ChangeValue("1");
  // The modified flag marks the field as being typed in; the redraw below then leaves its "1"
  // alone.
  frame->valueFields[2][hlv::PARAM_BENDING]->MarkDirty();
  frame->RefreshCurves();
  EXPECT_EQ(frame->valueFields[2][hlv::PARAM_BENDING]->GetValue(), "1");
}

}  // namespace
}  // namespace uitest
