// Messages where they happen: the info bar at the top of the window says
// what the log says about a refused MIDI change, a preset that cannot be
// loaded, a lost or found controller and a failed upload, and a refused
// change can be mended from it by swapping two sensors' assignments.
#include <fstream>

#include <wx/button.h>
#include <wx/infobar.h>
#include <wx/sizer.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "device/upload.h"
#include "main_window_fixture.h"
#include "ui/native_widgets_ui.h"

namespace uitest {
namespace {

const char* const kPath = "/dev/hidraw4";

class MessagesTest : public MainWindowTest {
 protected:
  void Connect() {
    device = bus->AddController(21, 0x0500, "Aero Breath", kPath);
    ScriptConnection(*device, FourSlots(), false);
    Open();
    ASSERT_TRUE(frame->device);
  }

  // The bar's text, line by line; nothing while it is hidden.
  std::vector<std::string> BarLines() const {
    std::vector<std::string> lines;
    if (!frame->infoBar->IsShown()) return lines;
    wxStringTokenizer tokens(native::InfoBarText(frame->infoBar), "\n");
    while (tokens.HasMoreTokens()) lines.push_back(tokens.GetNextToken().ToStdString());
    return lines;
  }

  // What the bar's button sends when it is pressed.
  void PressBarButton(int id) {
    ASSERT_TRUE(frame->infoBar->HasButtonId(id));
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(frame->infoBar);
    frame->infoBar->HandleWindowEvent(event);
  }

  std::shared_ptr<FakeDeviceState> device;
};

// Each kind of message: the log keeps its lines exactly, and the bar shows
// them as they came, in order.
TEST_F(MessagesTest, EachKindOfMessageAlsoShowsInTheInfoBar) {
  const Exchange failure = hlvtest::Failure(Exchange::Kind::WriteError, "write failed");
  const std::string badPreset = home + "/bad.hlv";
  struct Case {
    const char* name;
    std::function<void()> happen;
    std::vector<std::string> logged;  // the log's new lines, exactly
    std::vector<std::string> bar;     // what the bar says, before what it adds
  };
  const std::string refusal =
      "Failed changing MIDI CC for Lip sensor. No two sensors must be set to the same combination of MIDI "
      "Channel, Message or CCs";
  const std::string holder = "Blow already sends CC 2 [Breath Controller] on channel 1";
  const Case cases[] = {
      {"a refused MIDI change", [&] { Choose(ID_MIDI_CC, 1, 2); }, {refusal, holder}, {refusal, holder}},
      {"a preset that cannot be loaded",
       [&] {
         std::ofstream(badPreset) << "not a preset";
         frame->LoadPresetFile(badPreset);
       },
       {"Cannot load preset file \"" + badPreset + "\"", "Error: corrupt or invalid preset file"},
       {"Cannot load preset file \"" + badPreset + "\"", "Error: corrupt or invalid preset file"}},
      {"a lost controller",
       [&] {
         bus->Unplug(kPath);
         Tick(frame->pollTimer);
       },
       {"Controller disconnected"},
       {"Controller disconnected"}},
      {"a found controller",
       [&] {
         bus->Unplug(kPath);
         Tick(frame->pollTimer);
         device = bus->AddController(21, 0x0500, "Aero Breath", kPath);
         ScriptConnection(*device, FourSlots(), false);
         Tick(frame->pollTimer);
         ASSERT_TRUE(frame->device);
       },
       {"Controller disconnected", "Aero Breath connected"},
       {"Aero Breath connected"}},
      {"a failed upload",
       [&] {
         for (int i = 0; i < hlv::UPLOAD_ATTEMPTS; ++i) device->Script({Answer("00 00 00 00 00 00 00 00"), failure});
         MoveSlider(0, hlv::PARAM_BENDING, 10);
         RunUpload();
       },
       {"Error communicating with controller: write failed", hlv::UploadGaveUpMessage()},
       {"Error communicating with controller: write failed", hlv::UploadGaveUpMessage()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connect();
    EXPECT_FALSE(frame->infoBar->IsShown()) << "the controller found at start-up needs no word";
    const size_t messages = MessageCount();
    c.happen();
    EXPECT_EQ(Messages(messages), c.logged);
    const std::vector<std::string> bar = BarLines();
    ASSERT_GE(bar.size(), c.bar.size());
    EXPECT_EQ(std::vector<std::string>(bar.begin(), bar.begin() + c.bar.size()), c.bar);
    // The bar sits above everything else, which keeps all of its room.
    EXPECT_LT(frame->infoBar->GetPosition().y, frame->panel->GetPosition().y);
    EXPECT_GE(frame->panel->GetSize().y, frame->panel->GetSizer()->GetMinSize().y);
    Close();
    NewBus();
  }
}

TEST_F(MessagesTest, RefusedChangeOffersTheSwapThatThenGoesThroughTheNormalChangePath) {
  Connect();
  // Lip asks for Blow's CC 2: Blow holds it, so the bar offers to swap.
  Choose(ID_MIDI_CC, 1, 2);
  EXPECT_EQ(Combo(ID_MIDI_CC, 1)->GetSelection(), 1) << "refused: the combo shows the stored number";
  ASSERT_TRUE(frame->infoBar->HasButtonId(ID_SWAP_MIDI));
  EXPECT_EQ(ArmedFor(frame->uploadTimer), 0);
  const size_t start = device->requests.size();

  PressBarButton(ID_SWAP_MIDI);
  EXPECT_FALSE(frame->infoBar->IsShown());
  EXPECT_EQ(frame->settings[0].midiCC, 1);
  EXPECT_EQ(frame->settings[1].midiCC, 2);
  EXPECT_EQ(Combo(ID_MIDI_CC, 0)->GetSelection(), 1);
  EXPECT_EQ(Combo(ID_MIDI_CC, 1)->GetSelection(), 2);
  EXPECT_EQ(LastMessage(), "MIDI assignments of Lip and Blow swapped");

  // Uploaded like any change: both slots' MIDI groups carry the new numbers.
  EXPECT_EQ(RunUpload(), UploadIntervals(13));
  const auto writes = Writes(*device, start);
  ASSERT_EQ(writes.size(), 32u);
  EXPECT_EQ(writes[0][1], hlv::CMD_WRITE_MIDI + 0);
  EXPECT_EQ(writes[0][2], 1);
  EXPECT_EQ(writes[8][1], hlv::CMD_WRITE_MIDI + 1);
  EXPECT_EQ(writes[8][2], 2);

  // One undo step takes the swap back.
  EXPECT_TRUE(frame->history.CanUndo());
  Menu(wxID_UNDO);
  EXPECT_EQ(frame->settings[0].midiCC, 2);
  EXPECT_EQ(frame->settings[1].midiCC, 1);
}

TEST_F(MessagesTest, TheSwapGivesTheRefusedSensorTheKindOfPitchBendItAskedFor) {
  Connect();
  Choose(ID_MIDI_MESSAGE, 0, hlv::MSG_PITCH_BEND_UP);
  ASSERT_EQ(frame->settings[0].midiMessage, hlv::MSG_PITCH_BEND_UP);
  // Lip asks for Pitch Bend Down on Blow's channel, where Blow bends up.
  Choose(ID_MIDI_MESSAGE, 1, hlv::MSG_PITCH_BEND_DOWN);
  ASSERT_TRUE(frame->infoBar->HasButtonId(ID_SWAP_MIDI));
  PressBarButton(ID_SWAP_MIDI);
  EXPECT_EQ(frame->settings[1].midiMessage, hlv::MSG_PITCH_BEND_DOWN);
  EXPECT_EQ(Combo(ID_MIDI_MESSAGE, 1)->GetSelection(), hlv::MSG_PITCH_BEND_DOWN);
  // Blow takes what Lip had.
  EXPECT_EQ(frame->settings[0].midiMessage, hlv::MSG_CONTROL_CHANGE);
  EXPECT_EQ(frame->settings[0].midiCC, 1);
  EXPECT_EQ(Combo(ID_MIDI_MESSAGE, 0)->GetSelection(), hlv::MSG_CONTROL_CHANGE);
}

TEST_F(MessagesTest, TheSwapCanBeDeclinedAndBelongsOnlyToItsRefusal) {
  Connect();
  Choose(ID_MIDI_CC, 1, 2);
  ASSERT_TRUE(frame->infoBar->HasButtonId(ID_SWAP_MIDI));
  // Closed: nothing is swapped or sent.
  PressBarButton(wxID_CLOSE);
  EXPECT_FALSE(frame->infoBar->IsShown());
  EXPECT_EQ(frame->settings[0].midiCC, 2);
  EXPECT_EQ(frame->settings[1].midiCC, 1);
  EXPECT_EQ(ArmedFor(frame->uploadTimer), 0);

  Choose(ID_MIDI_CC, 1, 2);
  ASSERT_TRUE(frame->infoBar->HasButtonId(ID_SWAP_MIDI));
  // Another MIDI change takes the offer back: it was made for assignments
  // that are no longer there.
  Choose(ID_MIDI_CC, 3, 40);
  EXPECT_FALSE(frame->infoBar->HasButtonId(ID_SWAP_MIDI));
  EXPECT_TRUE(frame->infoBar->IsShown());

  Choose(ID_MIDI_CC, 1, 2);
  ASSERT_TRUE(frame->infoBar->HasButtonId(ID_SWAP_MIDI));
  // The next message has nothing to swap: its bar has no swap button.
  bus->Unplug(kPath);
  Tick(frame->pollTimer);
  EXPECT_EQ(BarLines().at(0), "Controller disconnected");
  EXPECT_FALSE(frame->infoBar->HasButtonId(ID_SWAP_MIDI));
}

// The bar's own close button, shown while there is nothing to swap, closes
// the message as the program's does: the window gives back the bar's room.
TEST_F(MessagesTest, TheBarsOwnCloseButtonGivesBackItsRoom) {
  Connect();
  const int heightWithoutBar = frame->GetMinSize().y;
  bus->Unplug(kPath);
  Tick(frame->pollTimer);
  ASSERT_EQ(BarLines().at(0), "Controller disconnected");
  ASSERT_GT(frame->GetMinSize().y, heightWithoutBar);
  ASSERT_FALSE(frame->infoBar->HasButtonId(ID_SWAP_MIDI));
#ifdef __WXGTK__
  // GTK's bar answers its close button with the close response.
  gtk_info_bar_response(GTK_INFO_BAR(frame->infoBar->GetHandle()), wxID_CLOSE);
#else
  // The toolkit's own bar has a close button of its own id.
  wxWindow* close = nullptr;
  for (wxWindow* child : frame->infoBar->GetChildren())
    if (wxDynamicCast(child, wxButton) && child->IsShown()) close = child;
  ASSERT_NE(close, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, close->GetId());
  click.SetEventObject(close);
  close->HandleWindowEvent(click);
#endif
  EXPECT_FALSE(frame->infoBar->IsShown());
  EXPECT_EQ(frame->GetMinSize().y, heightWithoutBar);
}

}  // namespace
}  // namespace uitest
