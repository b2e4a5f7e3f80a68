// Markers: where SetMarker puts them, how they are painted over the cached
// image, and that repainting only around a moved marker shows the same as a
// full repaint would. Also that drawing the image when it is shown, rather
// than at every AddCurve, never changes a frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plot_fixture.h"

namespace plottest {
namespace {

using MarkerTest = PlotTest;

TEST_F(MarkerTest, SetMarkerRoundsToMultiplesOf127th) {
  const float xs[] = {0, 0.5f, 0.7f, 1}, ys[] = {0, 0.5f, 0.3f, 1};
  plot->AddCurve(xs, ys, 4, XYPLOT_REFRESH, *wxRED, 2, wxPENSTYLE_SOLID);
  struct Case {
    int point;
    float fraction;
    int x127, y127;  // expected position times 127
  };
  const Case cases[] = {
      {0, 0.5f, 32, 32},  // 0.25 * 127 + 0.5 = 32.25
      {1, 0.5f, 76, 51},  // (0.6, 0.4)
      {2, 0, 89, 38},     // 88.9 and 38.1 to the nearest
      {3, 0, 127, 127},   // fraction 0 is fine on the last point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point << " + " << c.fraction);
    plot->SetMarker(c.point, c.fraction, 0);
    EXPECT_TRUE(plot->IsMarkerShown(0));
    EXPECT_DOUBLE_EQ(plot->GetMarkerX(0), c.x127 / 127.0);
    EXPECT_DOUBLE_EQ(plot->GetMarkerY(0), c.y127 / 127.0);
  }

  // Calls that name no series or read past the points change nothing.
  struct Bad {
    int point;
    float fraction;
    int series;
  };
  for (const Bad& b : {Bad{0, 0, 1}, Bad{0, 0, -1}, Bad{4, 0, 0}, Bad{-1, 0, 0}, Bad{3, 0.5f, 0}}) {
    SCOPED_TRACE(testing::Message() << b.point << " + " << b.fraction << " on " << b.series);
    plot->SetMarker(b.point, b.fraction, b.series);
    EXPECT_DOUBLE_EQ(plot->GetMarkerX(0), 1.0);
    EXPECT_FALSE(plot->IsMarkerShown(1));
  }
}

TEST_F(MarkerTest, MarkerIsAWhiteCircleInTheSeriesPenOverTheImage) {
  SetPlotArea(418, 418);
  AddDiagonalCurves(2);
  plot->SetMarker(31, 0.5f, 0);  // (32/127, 32/127)
  plot->SetMarker(95, 0, 1);     // (95/127, 95/127), drawn one pixel right and down
  const wxImage image = Painted();
  Keep(image, "markers");
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const float at = (s == 0 ? 32 : 95) / 127.0f;
    const wxPoint c = Pixel(at, at) + wxPoint(s, s);
    EXPECT_EQ(At(image, c.x, c.y), WHITE);
    EXPECT_EQ(At(image, c.x + 2, c.y - 3), WHITE);
    // The radius-6 circle of the 2-pixel pen covers 5..7 pixels out.
    for (const wxPoint& ring : {wxPoint(c.x + 5, c.y), wxPoint(c.x - 6, c.y), wxPoint(c.x, c.y + 5), wxPoint(c.x, c.y - 6)})
      EXPECT_EQ(At(image, ring.x, ring.y), SLOT_RGB[s]) << ring.x - c.x << ", " << ring.y - c.y;
    EXPECT_EQ(At(image, c.x + 9, c.y), WHITE);
  }
  // The cached image has no markers.
  const wxPoint c = Pixel(32 / 127.0f, 32 / 127.0f);
  EXPECT_EQ(At(Cached(), c.x + 5, c.y), WHITE);
}

// Records what the plot invalidates, to replay it on a simulated screen.
class RecordingPlot : public XYPlot {
 public:
  using XYPlot::XYPlot;
  void Refresh(bool eraseBackground, const wxRect* rect) override {
    damage.Union(rect ? *rect : wxRect(GetClientSize()));
    XYPlot::Refresh(eraseBackground, rect);
  }
  wxRegion damage;
};

// What the window shows when only what the plot invalidated is repainted.
struct Screen {
  // Paints the invalidated parts, as the window does; a window of a new size
  // is exposed in full.
  void Replay() {
    const wxSize size = plot->GetClientSize();
    if (!shown.IsOk() || shown.GetSize() != size) {
      shown = wxBitmap(size, 24);
      plot->damage = wxRegion(wxRect(size));
    }
    wxMemoryDC dc(shown);
    plot->PaintTo(dc, plot->damage);
    plot->damage.Clear();
  }
  wxImage Image() const { return shown.ConvertToImage(); }

  RecordingPlot* plot = nullptr;
  wxBitmap shown;
};

// Pixels where two images differ; all of them when the sizes differ.
int Differences(const wxImage& a, const wxImage& b) {
  if (a.GetSize() != b.GetSize()) return std::max(a.GetWidth() * a.GetHeight(), b.GetWidth() * b.GetHeight());
  int count = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) count += !(At(a, x, y) == At(b, x, y));
  return count;
}

class RepaintTest : public PlotTest {
 protected:
  XYPlot* MakePlot(wxWindow* parent) override {
    recorder = new RecordingPlot(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "Sensitivity");
    screen.plot = recorder;
    return recorder;
  }

  RecordingPlot* recorder = nullptr;
  Screen screen;
};

TEST_F(RepaintTest, PartialRepaintsShowWhatAFullRepaintWould) {
  SetPlotArea(418, 418);
  AddDiagonalCurves(4);
  // The main window's marker shapes, each of which must stay inside the
  // rectangle its repaint covers and look the same however it is clipped.
  for (int series = 0; series < 4; ++series) plot->SetMarkerShape(series, hlv::SlotMarkerShape(series));
  screen.Replay();

  struct Step {
    std::string name;
    std::function<void()> run;
    bool small;  // only a marker's surroundings may be invalidated
  };
  const float other[] = {0, 1}, falling[] = {1, 0};
  const std::vector<Step> steps = {
      {"show 0", [&] { plot->SetMarker(10, 0.3f, 0); }, true},
      {"show 1", [&] { plot->SetMarker(20, 0, 1); }, true},
      {"show 2", [&] { plot->SetMarker(64, 0.5f, 2); }, true},
      {"show 3 overlapping 2", [&] { plot->SetMarker(64, 0.5f, 3); }, true},
      {"2 again in place", [&] { plot->SetMarker(64, 0.5f, 2); }, true},
      {"move 2 off 3", [&] { plot->SetMarker(66, 0, 2); }, true},
      {"move 0 onto 1", [&] { plot->SetMarker(20, 0, 0); }, true},
      {"hide 3", [&] { plot->HideMarker(3); }, true},
      {"hide 3 again", [&] { plot->HideMarker(3); }, true},
      {"three markers moved and one hidden in one paint",
       [&] {
         XYPlot::MarkerBatch batch(*plot);
         plot->SetMarker(30, 0.5f, 0);
         plot->SetMarker(21, 0, 1);
         plot->HideMarker(2);
         plot->SetMarker(90, 0, 3);
       },
       false},
      {"new range, then a marker", [&] { plot->SetXRange(0, 2); plot->SetMarker(40, 0, 0); }, false},
      {"curve without refresh, then a marker",
       [&] {
         plot->AddCurve(other, falling, 2, 0, *wxRED, 2, wxPENSTYLE_SOLID);
         plot->SetMarker(1, 0, 0);
       },
       false},
      {"four curves again", [&] { AddDiagonalCurves(4); }, false},
      {"move 1 after the refresh", [&] { plot->SetMarker(100, 0.25f, 1); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    if (step.small) {
      // At most the two squares a marker leaves and enters.
      int area = 0;
      for (wxRegionIterator it(recorder->damage); it; ++it) area += it.GetW() * it.GetH();
      EXPECT_LE(area, 2 * 19 * 19);
    }
    screen.Replay();
    EXPECT_EQ(Differences(screen.Image(), Painted()), 0);
  }
  Keep(screen.Image(), "replayed");
}

// The image is drawn when it is shown, not at every AddCurve. A twin plot that
// brings its image up to date right after every call that asks for a new one
// stands for drawing at once; both must show the same at every paint.
class DeferredImageTest : public RepaintTest {
 protected:
  void SetUp() override {
    RepaintTest::SetUp();
    eager = new RecordingPlot(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "Sensitivity");
    SetUpAxes(eager);
    eagerScreen.plot = eager;
  }

  // AddCurve; the twin draws at once.
  void Add(XYPlot& p, const float* xs, const float* ys, int count, int flags, const Rgb& colour) {
    p.AddCurve(xs, ys, count, flags, Colour(colour), 2, wxPENSTYLE_SOLID);
    if (&p == eager) p.RenderIfNeeded();
  }

  // A slider movement: four response-like curves bent by `exponent`.
  void AddFour(XYPlot& p, double exponent) {
    float xs[128], ys[128];
    for (int s = 0; s < 4; ++s) {
      for (int i = 0; i < 128; ++i) {
        xs[i] = i / 127.0f;
        ys[i] = static_cast<float>(std::pow(xs[i], exponent + 0.3 * s));
      }
      Add(p, xs, ys, 128, s == 0 ? XYPLOT_REFRESH : XYPLOT_REFRESH | XYPLOT_APPEND, SLOT_RGB[s]);
    }
  }

  // Only a size event asks for a new image.
  void Resize(XYPlot& p, const wxSize& size, bool withEvent) {
    p.SetSize(size);
    if (!withEvent) return;
    SendSize(&p);
    if (&p == eager) p.RenderIfNeeded();
  }

  RecordingPlot* eager = nullptr;
  Screen eagerScreen;
};

TEST_F(DeferredImageTest, EveryPaintShowsWhatDrawingAtOnceWould) {
  const wxSize larger = plot->GetMinSize() + wxSize(400, 250);
  const float line[] = {0, 1}, falling[] = {1, 0};
  // Wide enough in x that the automatic step depends on the plot's width.
  const float wideX[] = {0, 12, 37}, wideY[] = {-3, 20, 47};

  struct Step {
    std::string name;
    std::function<void(XYPlot&)> run;
  };
  const std::vector<Step> steps = {
      {"four curves, one paint", [&](XYPlot& p) { AddFour(p, 0.5); }},
      {"markers", [&](XYPlot& p) { p.SetMarker(40, 0.5f, 0); p.SetMarker(80, 0, 3); }},
      {"eight curves, one paint", [&](XYPlot& p) { AddFour(p, 2.0); AddFour(p, 3.5); }},
      // Until the next paint the screen keeps the old image; the next full
      // repaint shows the curve with the range, grid and title of its time.
      {"curve, new range, then a marker",
       [&](XYPlot& p) {
         Add(p, line, falling, 2, 0, SLOT_RGB[0]);
         p.SetXRange(0, 2);
         p.SetMarker(1, 0, 0);
       }},
      {"curve, new grid steps, then a marker",
       [&](XYPlot& p) {
         Add(p, line, line, 2, XYPLOT_APPEND, SLOT_RGB[1]);
         p.SetGridSteps(0.25f, 0.5f);
         p.SetMarker(0, 0.5f, 1);
       }},
      {"curve, new title, then a marker",
       [&](XYPlot& p) {
         Add(p, line, falling, 2, 0, SLOT_RGB[2]);
         p.SetName("Renamed");
         p.SetMarker(0, 0.25f, 0);
       }},
      {"curves, then a size change", [&](XYPlot& p) { AddFour(p, 1.0); Resize(p, larger, true); }},
      // The second ranging uses the geometry the first curve was drawn with.
      {"automatic ranges after a resize without a size event",
       [&](XYPlot& p) {
         p.SetGridSteps(0, 0);
         Resize(p, plot->GetMinSize(), false);
         Add(p, wideX, wideY, 3, XYPLOT_REFRESH | XYPLOT_AUTO_X | XYPLOT_AUTO_Y, SLOT_RGB[0]);
         Resize(p, larger, false);
         Add(p, wideX, wideY, 3, XYPLOT_REFRESH | XYPLOT_APPEND | XYPLOT_AUTO_X | XYPLOT_AUTO_Y, SLOT_RGB[1]);
       }},
  };
  screen.Replay();
  eagerScreen.Replay();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.run(*plot);
    step.run(*eager);
    EXPECT_EQ(plot->GetXMax(), eager->GetXMax());
    EXPECT_EQ(plot->GetYMax(), eager->GetYMax());
    screen.Replay();
    eagerScreen.Replay();
    EXPECT_EQ(Differences(screen.Image(), eagerScreen.Image()), 0);
    EXPECT_EQ(Differences(screen.Image(), Painted()), 0);
  }
  Keep(screen.Image(), "deferred");
}

TEST_F(DeferredImageTest, WithoutRoomToDrawTheImageKeepsTheLastCurvesDrawn) {
  const float line[] = {0, 1}, falling[] = {1, 0};
  for (XYPlot* p : {plot, static_cast<XYPlot*>(eager)}) {
    Add(*p, line, line, 2, XYPLOT_REFRESH, SLOT_RGB[3]);
    Resize(*p, wxSize(0, 0), false);
    ASSERT_EQ(p->GetClientSize(), wxSize(0, 0));
    Add(*p, line, falling, 2, XYPLOT_REFRESH, SLOT_RGB[0]);
  }
  EXPECT_EQ(Differences(plot->GetCachedBitmap().ConvertToImage(), eager->GetCachedBitmap().ConvertToImage()), 0);
}

TEST_F(MarkerTest, SizeChangeHidesOnlyMarkerZero) {
  SetPlotArea(418, 418);
  AddDiagonalCurves(2);
  plot->SetMarker(10, 0, 0);
  plot->SetMarker(10, 0, 1);
  SetPlotArea(300, 200);
  EXPECT_FALSE(plot->IsMarkerShown(0));
  EXPECT_TRUE(plot->IsMarkerShown(1));
  EXPECT_EQ(plot->GetCachedBitmap().GetSize(), plot->GetClientSize());
  // Marker 1 is drawn at its place in the new geometry.
  const wxPoint c = Pixel(10 / 127.0f, 10 / 127.0f) + wxPoint(1, 1);
  EXPECT_EQ(At(Painted(), c.x + 5, c.y), SLOT_RGB[1]);
}

TEST_F(MarkerTest, ReplacingTheCurvesKeepsLaterMarkersForLater) {
  AddDiagonalCurves(4);
  for (int s = 0; s < 4; ++s) plot->SetMarker(30 + s, 0, s);
  plot->HideMarker(2);
  AddDiagonalCurves(1);
  EXPECT_EQ(plot->GetSeriesCount(), 1u);
  EXPECT_TRUE(plot->IsMarkerShown(0));
  EXPECT_FALSE(plot->IsMarkerShown(1));
  EXPECT_TRUE(plot->MarkerRect(1).IsEmpty());
  // Only marker 0 is painted now.
  const wxPoint c3 = Pixel(33 / 127.0f, 33 / 127.0f) + wxPoint(1, 1);
  EXPECT_EQ(At(Painted(), c3.x + 5, c3.y + 3), WHITE);

  AddDiagonalCurves(4);
  EXPECT_TRUE(plot->IsMarkerShown(1));
  EXPECT_FALSE(plot->IsMarkerShown(2));
  EXPECT_TRUE(plot->IsMarkerShown(3));
  EXPECT_DOUBLE_EQ(plot->GetMarkerX(3), 33 / 127.0);
  EXPECT_EQ(At(Painted(), c3.x + 5, c3.y), SLOT_RGB[3]);
}

}  // namespace
}  // namespace plottest
