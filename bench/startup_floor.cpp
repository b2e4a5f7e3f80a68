// The floor for the program's start-up: a bare frame holding a notebook with
// one page and a slider on it, shown as soon as it is built. Runs until it is
// closed or ended.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>

namespace {

class StartupFloorApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "start-up floor");
    auto* notebook = new wxNotebook(frame, wxID_ANY);
    auto* page = new wxPanel(notebook);
    auto* slider = new wxSlider(page, wxID_ANY, 127, 0, 254);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(slider, 0, wxEXPAND | wxALL, 8);
    page->SetSizer(sizer);
    notebook->AddPage(page, "Page");
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(StartupFloorApp);
