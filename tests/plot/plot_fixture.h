// A plot on a hidden frame, sized by its plot area, with helpers that read
// the pixels of the cached image or of an off-screen paint.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "plot/xy_plot.h"
#include "support/gui_test_support.h"

namespace plottest {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb GREY{128, 128, 128};
// The sensor slots' colours.
const Rgb SLOT_RGB[4] = {{255, 0, 0}, {0, 191, 0}, {0, 0, 255}, {0, 191, 255}};

inline Rgb At(const wxImage& image, int x, int y) {
  return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

inline wxColour Colour(const Rgb& c) { return wxColour(c.r, c.g, c.b); }

class PlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "plot test", wxDefaultPosition, wxSize(1700, 1100));
    plot = MakePlot(frame);
    SetUpAxes(plot);
    marginX = plot->GetPlotArea().x;
    marginY = plot->GetPlotArea().y;
  }

  // The main window's axis set-up, at the minimum size.
  static void SetUpAxes(XYPlot* p) {
    p->SetXRange(0, 1);
    p->SetYRange(0, 1);
    p->SetGridSteps(0.1f, 0.1f);
    p->SetSize(p->GetMinSize());
    p->RenderBitmap();
  }

  virtual XYPlot* MakePlot(wxWindow* parent) {
    return new XYPlot(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "Sensitivity");
  }

  void TearDown() override {
    frame->Destroy();
    hlvtest::PumpEvents(std::chrono::milliseconds(0));
  }

  // Resizes the plot so that its plot area is width x height pixels, the way
  // a size change does it.
  void SetPlotArea(int width, int height) {
    const wxRect area = plot->GetPlotArea();
    const wxSize margins = plot->GetClientSize() - area.GetSize();
    plot->SetSize(width + margins.x, height + margins.y);
    SendSize();
    ASSERT_EQ(plot->GetPlotArea(), wxRect(marginX, marginY, width, height));
  }

  static void SendSize(XYPlot* p) {
    wxSizeEvent event(p->GetSize(), p->GetId());
    event.SetEventObject(p);
    p->GetEventHandler()->ProcessEvent(event);
  }
  void SendSize() { SendSize(plot); }

  wxImage Cached() const { return plot->GetCachedBitmap().ConvertToImage(); }

  // What a full repaint of the window shows.
  wxImage Painted() const {
    wxBitmap target(plot->GetClientSize(), 24);
    {
      wxMemoryDC dc(target);
      plot->PaintTo(dc, wxRegion(wxRect(plot->GetClientSize())));
    }
    return target.ConvertToImage();
  }

  // A horizontal curve at data height y from x0 to x1, in 128 points.
  void AddFlatCurve(float y, float x0, float x1, int flags, const Rgb& colour) {
    std::vector<float> xs(128), ys(128, y);
    for (int i = 0; i < 128; ++i) xs[i] = x0 + (x1 - x0) * i / 127;
    plot->AddCurve(xs.data(), ys.data(), 128, flags, Colour(colour), 2, wxPENSTYLE_SOLID);
  }

  // The main window's curves: 128 points, x = i / 127.
  void AddDiagonalCurves(int count) {
    std::vector<float> xs(128);
    for (int i = 0; i < 128; ++i) xs[i] = i / 127.0f;
    for (int s = 0; s < count; ++s)
      plot->AddCurve(xs.data(), xs.data(), 128, s == 0 ? XYPLOT_REFRESH : XYPLOT_REFRESH | XYPLOT_APPEND,
                     Colour(SLOT_RGB[s]), 2, wxPENSTYLE_SOLID);
  }

  wxPoint Pixel(float x, float y) const {
    wxPoint p;
    EXPECT_TRUE(plot->ValueToPixel(x, y, p));
    return p;
  }

  // With HLV_PLOT_PNG_DIR set, keeps an image to look at.
  static void Keep(const wxImage& image, const char* name) {
    const char* dir = std::getenv("HLV_PLOT_PNG_DIR");
    if (!dir) return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    image.SaveFile(wxString(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
  }

  wxFrame* frame = nullptr;
  XYPlot* plot = nullptr;
  int marginX = 0, marginY = 0;
};

}  // namespace plottest
