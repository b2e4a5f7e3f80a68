// Quitting asks first when the controller holds settings it has not stored,
// or when edits never reached a controller; otherwise it quits at once.
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include "device/upload.h"
#include "main_window_fixture.h"

namespace uitest {
namespace {

// Each test opens the main window against a fake bus, brings it into a known state of edits and
// uploads, sends one close or exit event and checks the outcome. Events are processed
// synchronously, so the dialog hook must hold its answer before QuitBy runs, and the dialog has
// come and gone when QuitBy returns. Closed() belongs after that and clears frame when the window
// went. The loops call NewBus() between cases.
const char* const kPath = "/dev/hidraw3";

class QuitTest : public MainWindowTest {
 protected:
  // The controller is plugged in and its replies are scripted before Open(), so that the window
  // finds it while opening. The returned state lets a test read the requests or script further
  // replies.
  std::shared_ptr<FakeDeviceState> PlugAndOpen(bool unsaved = false) {
    auto device = bus->AddController(22, 0x0500, "Aero Breath", kPath);
    ScriptConnection(*device, FourSlots(), unsaved);
    Open();
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
    // result cannot do.
    EXPECT_TRUE(frame->device);
    return device;
  }

  // Answers the quit question with `button` and records what it showed.
  void AnswerWith(int button) {
    // The button is captured by value because the hook runs after this function has returned.
    hook.answer = [this, button](wxDialog* dialog) -> int {
      // The cast gives null for another kind of dialog; that fails the test and is answered with
      // Cancel.
      auto* box = wxDynamicCast(dialog, wxMessageDialog);
      if (!box) {
        ADD_FAILURE() << "not a message box";
        return wxID_CANCEL;
      }
      shown = {box->GetCaption().ToStdString(), box->GetMessage().ToStdString(),
               box->GetExtendedMessage().ToStdString(), {}};
      // The style tells the two questions apart: three labels for yes/no/cancel, two for
      // OK/cancel. The labels are listed in this fixed order, whatever their order on screen.
      if (box->GetMessageDialogStyle() & wxYES_NO) {
        shown.buttons = {box->GetYesLabel().ToStdString(), box->GetNoLabel().ToStdString(),
                         box->GetCancelLabel().ToStdString()};
      } else {
        shown.buttons = {box->GetOKLabel().ToStdString(), box->GetCancelLabel().ToStdString()};
      }
      return button;
    };
  }

  // Whether the window went; a window that goes is no longer the test's.
  bool Closed() {
    // wxWidgets deletes a closed top-level window later, from the event loop, so being scheduled
    // is the sign available right after the event.
    if (!wxTheApp->IsScheduledForDestruction(frame)) return false;
    // The weak reference turns null when the window is deleted. It takes over before frame is
    // cleared, so the wait needs no pointer that may dangle.
    wxWeakRef<MidiMainFrame> closing(frame);
    frame = nullptr;
    EXPECT_TRUE(hlvtest::PumpUntil([&] { return !closing; }, 10s));
    return true;
  }

  // Counts over the whole life of the device, unlike Writes(), which is given a starting index.
  size_t MakePermanentRequests(const FakeDeviceState& device) const {
    size_t n = 0;
    for (const hlv::Request& r : device.requests) n += r[1] == hlv::CMD_MAKE_PERMANENT;
    return n;
  }

  // Replaced as a whole on each question AnswerWith answers; a quit that asks nothing leaves the
  // previous texts here.
  struct Shown {
    std::string caption, message, explanation;
    std::vector<std::string> buttons;
  } shown;
};

// The three ways to quit all end in the one close handler.
void QuitBy(MidiMainFrame* frame, const std::string& how) {
  if (how == "close button") {
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, frame->GetId());
    close.SetEventObject(frame);
    // A close that may be vetoed is what lets the handler ask and stay open; the logout tests pass
    // false.
    close.SetCanVeto(true);
    frame->ProcessWindowEvent(close);
  } else {
    // "Exit" in the File menu; Ctrl+Q is its accelerator.
    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    exit.SetEventObject(frame);
    frame->ProcessWindowEvent(exit);
  }
}

TEST_F(QuitTest, CtrlQIsTheExitCommand) {
  Open();
  wxMenuItem* item = frame->GetMenuBar()->FindItem(wxID_EXIT);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabelText(), "Exit");
  // GetAccel() returns a new object that the caller must delete, or null when the item has no
  // accelerator.
  std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
  ASSERT_TRUE(accel);
  EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
  EXPECT_EQ(accel->GetKeyCode(), 'Q');
}

TEST_F(QuitTest, NothingUnstoredQuitsAtOnce) {
  struct Case {
    const char* name;
    bool plugged;
    std::function<void()> before;
  };
  const Case cases[] = {
      {"no controller, nothing changed", false, [] {}},
      {"the controller's stored setup read back", true, [] {}},
      {"stored with Make permanent", true, [this] {
         // The order matters: the edit must be uploaded before Make permanent, or it would still
         // be pending at the quit.
         MoveSlider(0, hlv::PARAM_BENDING, 40);
         RunUpload();
         Click(ID_MAKE_PERMANENT);
       }},
  };
  for (const char* how : {"menu", "close button"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", by " << how);
      if (c.plugged) {
        PlugAndOpen();
      } else {
        Open();
      }
      c.before();
      // Counts from here, so that dialogs met while setting up do not matter.
      hook.entered = 0;
      QuitBy(frame, how);
      EXPECT_EQ(hook.entered, 0);
      EXPECT_TRUE(Closed());
      NewBus();
    }
  }
}

TEST_F(QuitTest, UnstoredSettingsAreOfferedForStoring) {
  struct Case {
    const char* name;
    bool controllerSaysUnsaved;
    bool editPending;  // moved a slider, the upload not yet run
    int button;
    bool closed;
    size_t writes, makePermanent;
  };
  const Case cases[] = {
      {"controller unsaved, cancel", true, false, wxID_CANCEL, false, 0, 0},
      {"controller unsaved, quit without storing", true, false, wxID_NO, true, 0, 0},
      {"controller unsaved, store", true, false, wxID_YES, true, 0, 1},
      // What is still to be sent goes first, then it is stored.
      {"upload pending, store", false, true, wxID_YES, true, 32, 1},
      {"upload pending, cancel", false, true, wxID_CANCEL, false, 0, 0},
  };
  for (const char* how : {"menu", "close button"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", by " << how);
      auto device = PlugAndOpen(c.controllerSaysUnsaved);
      if (c.editPending) MoveSlider(0, hlv::PARAM_BENDING, 40);
      // Taken after the slider moved but before the quit, so that the writes counted below are
      // those the quit itself sent.
      const size_t before = device->requests.size();
      AnswerWith(c.button);
      hook.entered = 0;
      QuitBy(frame, how);
      EXPECT_EQ(hook.entered, 1);
      EXPECT_EQ(shown.caption, hlv::QUIT_CAPTION);
      EXPECT_EQ(shown.message, hlv::QUIT_STORE_QUESTION);
      EXPECT_EQ(shown.explanation, hlv::QUIT_STORE_EXPLANATION);
      EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Store in controller", "Quit without storing", "Cancel"}));
      EXPECT_EQ(Writes(*device, before).size(), c.writes);
      EXPECT_EQ(MakePermanentRequests(*device), c.makePermanent);
      if (c.makePermanent) {
        // Being the last request of all proves the order: in the pending case the 32 writes come
        // first and nothing follows the store.
        EXPECT_EQ(device->requests.back()[1], hlv::CMD_MAKE_PERMANENT) << "stored after the upload";
        if (c.writes) {
          // The third byte of the second write must be the 40 the slider was moved to.
          EXPECT_EQ(Writes(*device, before)[1][2], 40) << "the pending edit went out";
        }
      }
      EXPECT_EQ(Closed(), c.closed);
      // Closed() has cleared frame in the cases that quit, so this runs for the cancelled ones,
      // whose window must be closed before the bus is replaced.
      if (frame) {
        EXPECT_TRUE(frame->IsShown());
        Close();
      }
      NewBus();
    }
  }
}

TEST_F(QuitTest, StoringThatFailsKeepsTheWindowOpenWithTheReason) {
  auto device = PlugAndOpen(true);
  // Queued after the connection's own replies. With no edit pending the quit writes nothing first,
  // so this timeout meets the store request.
  device->Script(hlvtest::Timeout());
  AnswerWith(wxID_YES);
  QuitBy(frame, "menu");
  EXPECT_FALSE(Closed());
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // message begins with this text.
  EXPECT_EQ(LastMessage().rfind("Error communicating with controller: ", 0), 0u) << LastMessage();
  EXPECT_TRUE(frame->makePermanentButton->IsEnabled()) << "still unstored";
}

TEST_F(QuitTest, EditsThatNeverReachedAControllerAreSaidSo) {
  // This question has OK and Cancel, so wxID_OK is "Quit without storing"; in the three-button
  // question that was wxID_NO.
  for (int button : {wxID_CANCEL, wxID_OK}) {
    SCOPED_TRACE(button);
    Open();
    MoveSlider(0, hlv::PARAM_BENDING, 40);
    RunUpload();  // waits for a controller
    AnswerWith(button);
    QuitBy(frame, "close button");
    EXPECT_EQ(shown.message, "Your changes never reached a controller");
    EXPECT_EQ(shown.explanation, hlv::QUIT_NEVER_REACHED_EXPLANATION);
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Quit without storing", "Cancel"}));
    EXPECT_EQ(Closed(), button == wxID_OK);
    Close();
    NewBus();
  }
}

TEST_F(QuitTest, AtLogoutTheCloseThatCannotBeRefusedAsksNothing) {
  for (bool plugged : {true, false}) {
    SCOPED_TRACE(plugged);
    if (plugged) {
      PlugAndOpen(true);
    } else {
      Open();
    }
    // Leaves something unstored in both rounds, so that the silence comes from the close being
    // unrefusable and not from having nothing to ask.
    MoveSlider(0, hlv::PARAM_BENDING, 40);
    hook.entered = 0;
    wxCloseEvent logout(wxEVT_CLOSE_WINDOW, frame->GetId());
    logout.SetEventObject(frame);
    logout.SetCanVeto(false);
    frame->ProcessWindowEvent(logout);
    EXPECT_EQ(hook.entered, 0);
    EXPECT_TRUE(Closed());
    NewBus();
  }
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// A logout while the question shows: the window outlives the question and
// goes once it is answered, whatever the answer.
TEST_F(QuitTest, ALogoutWhileTheQuestionShowsQuitsOnceItIsAnswered) {
  PlugAndOpen(true);
  bool stillThere = false;
  // Set directly instead of through AnswerWith, to send a second close from inside the question.
  // Capturing by reference works because the hook runs while this test body is active.
  hook.answer = [&](wxDialog*) -> int {
    wxCloseEvent logout(wxEVT_CLOSE_WINDOW, frame->GetId());
    logout.SetEventObject(frame);
    logout.SetCanVeto(false);
    frame->ProcessWindowEvent(logout);
    // Must be read here, while the question is still open; once it is answered the window is
    // expected to be scheduled.
    stillThere = !wxTheApp->IsScheduledForDestruction(frame);
    // Cancel alone would keep the window open, so its closing below can only come from the logout.
    return wxID_CANCEL;
  };
  QuitBy(frame, "menu");
  // One entry means that the nested close raised no second question.
  EXPECT_EQ(hook.entered, 1);
  EXPECT_TRUE(stillThere);
  EXPECT_TRUE(Closed());
}

}  // namespace
}  // namespace uitest
