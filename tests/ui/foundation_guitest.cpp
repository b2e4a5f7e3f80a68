// The window as it opens without a controller: pages, controls, messages,
// status, size, the View and Help commands, and the control identifiers the
// event table routes.
#include <regex>

#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include "main_window_fixture.h"
#include "ui/native_widgets_ui.h"

namespace uitest {
namespace {

const char* const kNames[kSlots] = {"Breath", "Bite", "Nod", "Tilt"};
const int kDefaults[hlv::CURVE_PARAMS] = {127, 127, 0, 254, 0, 254, 0, 0};

using FoundationTest = MainWindowTest;

TEST_F(FoundationTest, OpensWithFourDefaultPages) {
  Open();
  ASSERT_EQ(frame->notebook->GetPageCount(), 4u);
  for (int s = 0; s < kSlots; ++s) {
    SCOPED_TRACE(kNames[s]);
    EXPECT_EQ(frame->notebook->GetPage(s), frame->pages[s]);
    EXPECT_EQ(frame->notebook->GetPageText(s), kNames[s]);
    EXPECT_EQ(frame->notebook->GetPageImage(s), s);
    EXPECT_TRUE(frame->pages[s]->IsThisEnabled());
    // Only "Nod" and "Tilt" can be calibrated until a controller says otherwise.
    EXPECT_EQ(frame->calibrateButtons[s]->IsShown(), s >= 2);
    EXPECT_EQ(frame->calibrateButtons[s]->GetLabel(), "Calibrate");
    for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
      EXPECT_EQ(SliderValue(s, j), kDefaults[j]) << "slider " << j;
      // Each slider runs on its setting's scale: what the label and a screen
      // reader give.
      const hlv::SettingScale& scale = hlv::DescriptionOf(j).scale;
      EXPECT_EQ(frame->sliders[s][j]->GetMin(), scale.shownMin);
      EXPECT_EQ(frame->sliders[s][j]->GetMax(), scale.shownMax);
      EXPECT_EQ(SliderPosition(s, j), hlv::ShownValue(j, kDefaults[j]));
      EXPECT_EQ(frame->sliders[s][j]->GetParent(), frame->pages[s]);
    }
  }
  EXPECT_TRUE(frame->makePermanentButton->IsEnabled());
  EXPECT_EQ(frame->makePermanentButton->GetLabel(), "Make permanent");
  EXPECT_EQ(ArmedFor(frame->uploadTimer), 0);
  // Without a controller the window tries again a second later.
  EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
}

TEST_F(FoundationTest, TabImagesAreLinesInTheSlotColours) {
  Open();
  wxImageList* images = frame->notebook->GetImageList();
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(images->GetImageCount(), 4);
  for (int s = 0; s < kSlots; ++s) {
    SCOPED_TRACE(s);
    const wxImage image = images->GetBitmap(s).ConvertToImage();
    const hlv::Rgb drawn = frame->plot->GetPalette().slots[s];
    EXPECT_EQ(image.GetRed(7, 5), drawn.r);
    EXPECT_EQ(image.GetGreen(7, 5), drawn.g);
    EXPECT_EQ(image.GetBlue(7, 5), drawn.b);
    EXPECT_FALSE(image.IsTransparent(7, 5));
    // Away from the line the tab's own background shows through.
    EXPECT_TRUE(image.IsTransparent(7, 0));
    EXPECT_TRUE(image.IsTransparent(0, 9));
  }
}

TEST_F(FoundationTest, ComboBoxesListTheirEntriesAndShowTheDefaults) {
  Open();
  const int defaultCC[kSlots] = {2, 1, 12, 13};
  const char* const defaultCCText[kSlots] = {"2    [Breath Controller]", "1    [Modulation Wheel]",
                                             "12  [Effect Control 1]", "13  [Effect Control 2]"};
  for (int s = 0; s < kSlots; ++s) {
    SCOPED_TRACE(kNames[s]);
    wxComboBox* channel = Combo(ID_MIDI_CHANNEL, s);
    wxComboBox* message = Combo(ID_MIDI_MESSAGE, s);
    wxComboBox* cc = Combo(ID_MIDI_CC, s);
    ASSERT_TRUE(channel && message && cc);
    EXPECT_EQ(channel->GetCount(), 17u);
    EXPECT_EQ(message->GetCount(), 5u);
    EXPECT_EQ(cc->GetCount(), 128u);
    EXPECT_EQ(channel->GetString(0), "1");
    EXPECT_EQ(channel->GetString(15), "16");
    EXPECT_EQ(channel->GetString(16), "Disable");
    EXPECT_EQ(message->GetString(0), "Control Change");
    EXPECT_EQ(message->GetString(4), "Pitch Bend Both");
    // Every kind of entry: a one-digit and a two-digit number with a name,
    // numbers without one.
    const std::pair<int, const char*> entries[] = {
        {0, "0    [Bank Select]"}, {2, "2    [Breath Controller]"}, {4, "4"},
        {10, "10  [Pan]"},         {95, "95  [Effects 5 Depth]"},   {96, "96"},
        {100, "100"},              {127, "127"},
    };
    for (const auto& entry : entries) EXPECT_EQ(cc->GetString(entry.first), entry.second);

    EXPECT_EQ(channel->GetSelection(), 0);
    EXPECT_EQ(channel->GetValue(), "1");
    EXPECT_EQ(message->GetValue(), "Control Change");
    EXPECT_EQ(cc->GetSelection(), defaultCC[s]);
    EXPECT_EQ(cc->GetValue(), defaultCCText[s]);
    for (wxComboBox* combo : {channel, message, cc}) {
      EXPECT_TRUE(combo->HasFlag(wxCB_READONLY));
      EXPECT_EQ(combo->GetParent(), frame->pages[s]);
    }
  }
}

// The lists are filled through the native list in one step per entry: the
// entries must land where the toolkit's own insertion would put them, and
// be chosen and shown as before.
TEST(QuickFillComboBoxTest, EntriesLandWhereTheToolkitPutsThem) {
  wxFrame* owner = new wxFrame(nullptr, wxID_ANY, "combo");
  wxArrayString items;
  for (const char* item : {"a", "c"}) items.Add(item);
  auto* combo = new QuickFillComboBox(owner, wxID_ANY, wxDefaultSize, items, wxCB_READONLY, wxDefaultValidator,
                                      "comboBox");
  combo->Insert("b", 1);
  combo->Insert("first", 0);
  combo->Append("last");
  combo->Insert(wxString::FromUTF8("Bite \u2013 \u00e9"), 5);
  const std::vector<wxString> expected = {"first", "a", "b", "c", "last", wxString::FromUTF8("Bite \u2013 \u00e9")};
  ASSERT_EQ(combo->GetCount(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(combo->GetString(i), expected[i]) << "entry " << i;
  EXPECT_EQ(combo->FindString("c"), 3);
  combo->SetSelection(2);
  EXPECT_EQ(combo->GetValue(), "b");
  combo->SetString(2, "B");
  EXPECT_EQ(combo->GetString(2), "B");
  owner->Destroy();
}

// A pattern for what "%X" makes of a time of day in the current locale:
// every run of digits may be any number, every run of letters any word.
std::regex TimeOfDayPattern() {
  const std::string sample = wxDateTime(13, 45, 56).Format("%X").ToStdString();
  std::string pattern = "^";
  for (size_t i = 0; i < sample.size();) {
    const unsigned char c = sample[i];
    if (std::isdigit(c)) {
      while (i < sample.size() && std::isdigit(static_cast<unsigned char>(sample[i]))) ++i;
      pattern += "[0-9]+";
    } else if (std::isalpha(c)) {
      while (i < sample.size() && std::isalpha(static_cast<unsigned char>(sample[i]))) ++i;
      pattern += "[[:alpha:]]+";
    } else {
      pattern += std::string("\\") + sample[i++];
    }
  }
  return std::regex(pattern + "$");
}

TEST_F(FoundationTest, StartUpMessagesCarryTheTimeOfDay) {
  const wxDateTime before = wxDateTime::Now();
  Open();
  const wxDateTime after = wxDateTime::Now();

  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "Welcome to Aerolune version 5.2");
  EXPECT_EQ(lines[1].text, COPYRIGHT_LINE);
  EXPECT_NE(lines[1].text.find("Copyright"), std::string::npos);
  EXPECT_EQ(lines[2].text, "Waiting for controller...");

  const std::regex timeOfDay = TimeOfDayPattern();
  for (const auto& line : lines) {
    EXPECT_TRUE(std::regex_match(line.time, timeOfDay)) << "prefix \"" << line.time << "\"";
  }
  // The prefix is the wall-clock time the window was opened at.
  bool matched = false;
  for (wxDateTime t = before; t <= after + wxTimeSpan::Second(); t += wxTimeSpan::Second()) {
    matched = matched || t.Format("%X") == lines[0].time;
  }
  EXPECT_TRUE(matched) << lines[0].time;

  EXPECT_EQ(Status(), "No controller detected");
  EXPECT_EQ(frame->GetTitle(), kBareTitle);
}

TEST_F(FoundationTest, CannotBeMadeSmallerThanItsOpeningSize) {
  Open();
  const wxSize opening = frame->GetSize();
  EXPECT_EQ(frame->GetMinSize(), opening);
  EXPECT_EQ(frame->GetMinClientSize(), frame->GetClientSize());

  // Extra room goes to the plot; the column and the message area keep theirs.
  const wxSize plotBefore = frame->plot->GetSize();
  const wxSize notebookBefore = frame->notebook->GetSize();
  const int logBefore = frame->logText->GetSize().y;
  frame->SetSize(opening + wxSize(200, 150));
  frame->Layout();
  frame->panel->Layout();
  EXPECT_EQ(frame->plot->GetSize(), plotBefore + wxSize(200, 150));
  EXPECT_EQ(frame->notebook->GetSize().x, notebookBefore.x);
  EXPECT_EQ(frame->logText->GetSize().y, logBefore);
}

TEST_F(FoundationTest, AlwaysOnTopFollowsTheMenuAndItsCheckMark) {
  Open();
  wxMenuItem* item = frame->GetMenuBar()->FindItem(ID_ALWAYS_ON_TOP);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->IsCheckable());
  // Ctrl+T is the item's accelerator.
  std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
  ASSERT_NE(accel, nullptr);
  EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
  EXPECT_EQ(accel->GetKeyCode(), 'T');

  UpdateUI();
  EXPECT_FALSE(frame->HasFlag(wxSTAY_ON_TOP));
  EXPECT_FALSE(item->IsChecked());
  for (bool onTop : {true, false, true}) {
    SCOPED_TRACE(onTop);
    Menu(ID_ALWAYS_ON_TOP);
    UpdateUI();
    EXPECT_EQ(frame->HasFlag(wxSTAY_ON_TOP), onTop);
    EXPECT_EQ(frame->alwaysOnTop, onTop);
    EXPECT_EQ(item->IsChecked(), onTop);
  }
}

TEST_F(FoundationTest, AboutBoxNamesTheProgram) {
  Open();
  wxString caption, text;
  hook.answer = [&](wxDialog* dialog) {
    auto* box = wxDynamicCast(dialog, wxMessageDialog);
    if (box) {
      caption = box->GetCaption();
      text = box->GetMessage();
    }
    return wxID_OK;
  };
  Menu(wxID_ABOUT);
  EXPECT_EQ(hook.entered, 1);
  EXPECT_EQ(caption, "About Halvane MIDI Breath Controller");
  EXPECT_EQ(text, wxString("Aerolune version 5.2\n") + COPYRIGHT_LINE);
}

TEST_F(FoundationTest, ControlIdentifiersFollowTheSlotStride) {
  Open();
  // 6776 is slot 3's "Reset sensitivity": (6776 - 6008) / 256 = 3.
  auto* reset = wxDynamicCast(wxWindow::FindWindowById(6776, frame), wxButton);
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->GetLabel(), "Reset sensitivity");
  EXPECT_EQ(reset->GetParent(), frame->pages[3]);
  EXPECT_EQ(wxWindow::FindWindowById(6777, frame), frame->calibrateButtons[3]);
  EXPECT_EQ(frame->sliders[3][7]->GetId(), 6789);

  struct Id {
    int base, slot, value;
  };
  for (const Id& id : {Id{ID_MIDI_CC, 0, 6010}, Id{ID_MIDI_MESSAGE, 1, 6267}, Id{ID_MIDI_CHANNEL, 2, 6524},
                       Id{ID_MIDI_CHANNEL, 3, 6780}}) {
    ASSERT_NE(Combo(id.base, id.slot), nullptr) << id.value;
    EXPECT_EQ(Combo(id.base, id.slot)->GetId(), id.value);
    EXPECT_EQ(Combo(id.base, id.slot)->GetParent(), frame->pages[id.slot]);
  }
}

// Every one of the 32 sliders reaches OnSettingsChanged: its new position
// lands in the settings, an upload is scheduled and a preset title is marked.
TEST_F(FoundationTest, EverySliderReachesTheSettingsHandler) {
  Open();
  for (int s = 0; s < kSlots; ++s) {
    for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
      SCOPED_TRACE(testing::Message() << "slot " << s << " slider " << j);
      EXPECT_EQ(frame->sliders[s][j]->GetId(), ID_SLIDER + j + ID_SLOT_STRIDE * s);
      frame->uploadTimer.Stop();
      frame->SetTitle(PresetTitle("x"));
      // One step up from the default, or down from the top.
      const int position = SliderPosition(s, j) + (SliderPosition(s, j) < frame->sliders[s][j]->GetMax() ? 1 : -1);
      MoveSliderTo(s, j, position);
      EXPECT_EQ(frame->settings[s].curveParams[j], hlv::RawValue(j, position));
      EXPECT_EQ(ArmedFor(frame->uploadTimer), hlv::UPLOAD_DELAY_MS);
      EXPECT_EQ(frame->GetTitle(), PresetTitle("x*"));
    }
  }
}

}  // namespace
}  // namespace uitest
