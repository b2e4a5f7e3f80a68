// How the plot meets the desktop: drawn at the screen's own resolution, in
// the colours of a light or a dark theme, with a marker shape per series.
// The same tests also run on a doubled desktop (guitest_plot_scale2) and in
// the dark theme (guitest_plot_dark); HLV_EXPECT_SCALE and HLV_EXPECT_DARK
// tell them what that run must have got, so that a run which silently fell
// back to a plain desktop fails instead of checking the plain case again.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <wx/settings.h>

#ifdef __WXGTK__
#include "support/desktop_style.h"
#endif

#include "plot/palette.h"
#include "plot_fixture.h"

namespace plottest {
namespace {

int ExpectedScale() {
  const char* wanted = std::getenv("HLV_EXPECT_SCALE");
  return wanted ? std::atoi(wanted) : 1;
}

bool ExpectedDark() {
  const char* wanted = std::getenv("HLV_EXPECT_DARK");
  return wanted && std::string(wanted) == "1";
}

Rgb FromPalette(const hlv::Rgb& c) { return {c.r, c.g, c.b}; }

// The lengths of the runs of pixels that `ink` picks, walking from `from`
// in steps of `step` for `count` pixels.
template <typename Ink>
std::vector<int> Runs(const wxImage& image, wxPoint from, wxPoint step, int count, Ink ink) {
  std::vector<int> runs;
  int run = 0;
  for (int i = 0; i < count; ++i, from += step) {
    if (ink(At(image, from.x, from.y))) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  if (run > 0) runs.push_back(run);
  return runs;
}

using AppearanceTest = PlotTest;

// The cached image and a full paint onto a target of the screen's scale both
// have one pixel per device pixel: the frame and all eleven grid lines one
// device pixel wide, the curves' 2-pixel pens as wide as two window pixels.
TEST_F(AppearanceTest, ImageAndPaintAreAtDeviceResolution) {
  const int scale = ExpectedScale();
  ASSERT_EQ(plot->GetContentScaleFactor(), scale) << "the run did not get the desktop scale it asked for";
  ASSERT_EQ(plot->GetImageScale(), scale);
  SetPlotArea(418, 418);
  // A flat curve across the middle, in the slot's colour.
  AddFlatCurve(0.55f, 0, 1, XYPLOT_REFRESH, SLOT_RGB[0]);

  const Rgb ground = FromPalette(plot->GetPalette().background);
  const auto line = [&](const Rgb& c) { return !(c == ground) && !(c == SLOT_RGB[0]); };
  const auto curve = [&](const Rgb& c) { return c == SLOT_RGB[0]; };
  const wxSize client = plot->GetClientSize();

  wxBitmap target;
  ASSERT_TRUE(target.CreateWithDIPSize(client, scale, 24));
  {
    wxMemoryDC dc(target);
    plot->PaintTo(dc, wxRegion(wxRect(client)));
  }
  struct Shown {
    const char* name;
    wxImage image;
  };
  const Shown shown[] = {{"cached image", Cached()}, {"painted", target.ConvertToImage()}};
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.name);
    Keep(s.image, (std::string("scale") + std::to_string(scale) + "-" + s.name).c_str());
    ASSERT_EQ(s.image.GetSize(), client * scale);
    const wxRect area = plot->GetPlotArea();
    const int left = area.x * scale, right = (area.x + area.width) * scale;
    const int top = area.y * scale, bottom = (area.y + area.height) * scale;
    // Halfway down the first grid cell: the frame's two sides and the nine
    // lines between them, each one device pixel.
    const int row = top + area.height * scale / 20;
    EXPECT_EQ(Runs(s.image, {left - 2, row}, {1, 0}, right - left + 5, line), std::vector<int>(11, 1));
    const int column = left + area.width * scale / 20;
    EXPECT_EQ(Runs(s.image, {column, top - 2}, {0, 1}, bottom - top + 5, line), std::vector<int>(11, 1));
    // The curve, drawn with a 2-pixel pen, covers 2 window pixels.
    EXPECT_EQ(Runs(s.image, {column, top}, {0, 1}, bottom - top, curve), std::vector<int>{2 * scale});
  }
}

// Light theme: white ground, black frame; dark theme: the dark palette's
// ground and lines. Either way the titles stand out at least 4.5:1.
TEST_F(AppearanceTest, FollowsTheDesktopThemeWithReadableTitles) {
  const bool dark = ExpectedDark();
  ASSERT_EQ(wxSystemSettings::GetAppearance().IsDark(), dark) << "the run did not get the theme it asked for";
  const hlv::PlotPalette expected = hlv::MakePlotPalette(dark);
  EXPECT_EQ(plot->GetPalette().background, expected.background);
  EXPECT_EQ(plot->GetPalette().slots, expected.slots);

  SetPlotArea(418, 418);
  AddDiagonalCurves(1);
  const wxImage image = Cached();
  Keep(image, dark ? "dark" : "light");
  const int k = plot->GetImageScale();
  const wxRect area = plot->GetPlotArea();
  const Rgb ground = FromPalette(expected.background);
  struct Probe {
    const char* what;
    wxPoint at;  // in device pixels
    Rgb colour;
  };
  const int cellRow = (area.y + area.height / 20) * k;
  const Probe probes[] = {
      {"plot area", {(area.x + area.width / 20) * k, (area.y + area.height / 4) * k}, ground},
      {"margin", {area.x / 2 * k, (area.y + area.height / 8) * k}, ground},
      {"frame", {area.x * k, cellRow}, FromPalette(expected.frame)},
      {"grid", {area.x * k + static_cast<int>(0.1 * area.width * k), cellRow}, FromPalette(expected.grid)},
  };
  for (const Probe& p : probes) EXPECT_EQ(At(image, p.at.x, p.at.y), p.colour) << p.what;

  // The title's strokes against the ground: antialiasing softens their
  // edges, but their cores must reach text contrast. A hairline font, whose
  // strokes are all edge, reaches it in a few pixels at most.
  int ink = 0, strong = 0;
  for (int y = k; y < area.y * k; ++y)  // below the border along the edge
    for (int x = area.x * k; x < (area.x + area.width) * k; ++x) {
      const Rgb c = At(image, x, y);
      if (c == ground) continue;
      ++ink;
      strong += hlv::ContrastRatio({c.r, c.g, c.b}, expected.background) >= 4.5;
    }
  ASSERT_GT(ink, 40);
  EXPECT_GE(strong, ink / 3) << "of " << ink << " title pixels";
}

// Each shape paints differently, and each stays inside the rectangle that a
// marker's repaint covers.
TEST_F(AppearanceTest, EveryMarkerShapeLooksDifferentAndStaysInItsRepaint) {
  SetPlotArea(418, 418);
  const hlv::MarkerShape shapes[] = {hlv::MarkerShape::Circle, hlv::MarkerShape::Square,
                                     hlv::MarkerShape::Triangle, hlv::MarkerShape::Diamond};
  const Rgb ground = FromPalette(plot->GetPalette().background);
  std::set<std::vector<bool>> looks;
  for (hlv::MarkerShape shape : shapes) {
    SCOPED_TRACE(static_cast<int>(shape));
    AddFlatCurve(0.5f, 0, 1, XYPLOT_REFRESH, SLOT_RGB[2]);
    plot->SetMarkerShape(0, shape);
    plot->SetMarker(64, 0, 0);
    const wxImage painted = Painted(), cached = Cached();
    const wxRect repaint = plot->MarkerRect(0);
    const wxPoint centre = Pixel(64 / 127.0f, 64 / 127.0f);
    EXPECT_EQ(At(painted, centre.x, centre.y + 2), ground) << "filled with the ground";
    // What the marker changed on the image.
    std::vector<bool> outline;
    int inked = 0;
    for (int y = repaint.y - 2; y < repaint.GetBottom() + 3; ++y)
      for (int x = repaint.x - 2; x < repaint.GetRight() + 3; ++x) {
        const bool ink = !(At(painted, x, y) == At(cached, x, y));
        outline.push_back(ink);
        if (ink) {
          ++inked;
          EXPECT_TRUE(repaint.Contains(x, y)) << x - centre.x << ", " << y - centre.y;
        }
      }
    EXPECT_GT(inked, 10);
    looks.insert(outline);
  }
  EXPECT_EQ(looks.size(), std::size(shapes));
}

#ifdef __WXGTK__
// The desktop switches between its light and dark styles while the plot is
// shown, and the plot is drawn again in the other palette. Its own suite, so
// that the runs with a theme forced by the environment (which a switch cannot
// undo) leave it out.
using ThemeSwitchTest = PlotTest;

TEST_F(ThemeSwitchTest, ThePlotFollowsTheDesktopIntoTheOtherStyle) {
  SetPlotArea(418, 418);
  AddDiagonalCurves(1);
  const wxRect area = plot->GetPlotArea();
  const wxPoint inside((area.x + area.width / 20) * plot->GetImageScale(),
                       (area.y + area.height / 4) * plot->GetImageScale());
  const bool dark = wxSystemSettings::GetAppearance().IsDark();
  {
    hlvtest::DesktopStyle desktop;
    ASSERT_TRUE(desktop.Ok());
    desktop.PreferDark(!desktop.PrefersDark());
    const bool switched = wxSystemSettings::GetAppearance().IsDark();
    EXPECT_NE(switched, dark) << "the desktop did not switch";
    EXPECT_EQ(plot->GetPalette().background, hlv::MakePlotPalette(switched).background);
    EXPECT_EQ(At(Painted(), inside.x, inside.y), FromPalette(hlv::MakePlotPalette(switched).background));
  }
  EXPECT_EQ(wxSystemSettings::GetAppearance().IsDark(), dark);
  EXPECT_EQ(At(Painted(), inside.x, inside.y), FromPalette(hlv::MakePlotPalette(dark).background));
}
#endif

}  // namespace
}  // namespace plottest
