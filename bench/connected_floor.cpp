// The floor for the cost of being connected: a bare frame that copies a
// plot-sized bitmap to the screen 80 times a second (four markers, twenty
// times a second, each repainting the whole plot). Runs for the number of
// seconds given (default 20), then ends. With a file name after the seconds it
// keeps the number of repaints done so far in that file, so that a loaded
// machine's missed repaints can be told apart from cheaper ones. At a desktop scale above 1 the bitmap
// has the screen's resolution, as a sharp plot's image would.
#include <cstdio>

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/timer.h>

namespace {

class FloorWindow : public wxWindow {
 public:
  explicit FloorWindow(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(450, 460)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    image.CreateWithDIPSize(wxSize(450, 460), GetDPIScaleFactor());
    wxMemoryDC dc(image);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    for (int x = 10; x < 450; x += 43) dc.DrawLine(x, 10, x, 450);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxBufferedPaintDC paint(this);
      wxMemoryDC source(image);
      paint.Blit(0, 0, image.GetWidth(), image.GetHeight(), &source, 0, 0);
      paint.SetBrush(*wxWHITE_BRUSH);
      paint.DrawCircle(100 + (ticks % 200), 200, 6);
      ++paints;
    });
  }
  unsigned ticks = 0;
  unsigned paints = 0;

 private:
  wxBitmap image;
};

class FloorApp : public wxApp {
 public:
  bool OnInit() override {
    long seconds = 20;
    if (argc > 1) wxString(argv[1]).ToLong(&seconds);
    if (argc > 2) countFile = argv[2];
    auto* frame = new wxFrame(nullptr, wxID_ANY, "floor");
    window = new FloorWindow(frame);
    frame->Fit();
    frame->Show();
    repaint.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      ++window->ticks;
      window->Refresh(false);
      window->Update();
    });
    repaint.Start(1000 / 80);
    if (!countFile.empty()) {
      count.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // Replaced in one step, so that a reader never finds it empty.
        const std::string next = countFile + ".new";
        if (FILE* file = std::fopen(next.c_str(), "w")) {
          std::fprintf(file, "%u\n", window->paints);
          std::fclose(file);
          std::rename(next.c_str(), countFile.c_str());
        }
      });
      count.Start(100);
    }
    stop.Bind(wxEVT_TIMER, [frame](wxTimerEvent&) { frame->Close(true); });
    stop.StartOnce(static_cast<int>(seconds * 1000));
    return true;
  }

 private:
  FloorWindow* window = nullptr;
  std::string countFile;
  wxTimer repaint;
  wxTimer count;
  wxTimer stop;
};

}  // namespace

wxIMPLEMENT_APP(FloorApp);
