// The cached image: frame, border, titles, grid and curves, pixel by pixel.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "plot_fixture.h"

namespace plottest {
namespace {

using DrawTest = PlotTest;

// Non-white pixels of `image` inside `box`.
int Ink(const wxImage& image, const wxRect& box) {
  int count = 0;
  for (int y = box.GetTop(); y <= box.GetBottom(); ++y)
    for (int x = box.GetLeft(); x <= box.GetRight(); ++x) count += !(At(image, x, y) == WHITE);
  return count;
}

TEST_F(DrawTest, WithoutSeriesOnlyFrameBorderAndTitles) {
  SetPlotArea(418, 418);
  const wxImage image = Cached();
  Keep(image, "empty");
  const int w = image.GetWidth(), h = image.GetHeight();
  const wxRect area = plot->GetPlotArea();
  ASSERT_EQ(wxSize(w, h), plot->GetClientSize());

  // The 1-pixel border along the control's edge and the plot area's frame.
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(At(image, x, 0), BLACK) << x;
    EXPECT_EQ(At(image, x, h - 1), BLACK) << x;
  }
  for (int y = 0; y < h; ++y) {
    EXPECT_EQ(At(image, 0, y), BLACK) << y;
    EXPECT_EQ(At(image, w - 1, y), BLACK) << y;
  }
  for (int x = area.x; x <= area.x + area.width; ++x) {
    EXPECT_EQ(At(image, x, area.y), BLACK) << x;
    EXPECT_EQ(At(image, x, area.y + area.height), BLACK) << x;
    EXPECT_EQ(At(image, x, area.y - 1), WHITE) << x;
    EXPECT_EQ(At(image, x, area.y + area.height + 1), WHITE) << x;
  }
  for (int y = area.y; y <= area.y + area.height; ++y) {
    EXPECT_EQ(At(image, area.x, y), BLACK) << y;
    EXPECT_EQ(At(image, area.x + area.width, y), BLACK) << y;
  }
  // No grid: the inside of the frame is all white.
  EXPECT_EQ(Ink(image, wxRect(area.x + 1, area.y + 1, area.width - 1, area.height - 1)), 0);

  // Titles: "Sensitivity" centred on top, "Sensor Input" centred under the
  // frame below a row of numbers, and "MIDI Output" upright at the left edge,
  // with room for four-digit numbers between it and the frame. Outside those
  // boxes the margins are white: no numbers without a grid.
  wxMemoryDC dc;
  dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  const wxSize title = dc.GetTextExtent("Sensitivity");
  const wxSize xTitle = dc.GetTextExtent("Sensor Input");
  const wxSize yTitle = dc.GetTextExtent("MIDI Output");
  const wxSize text = plot->GetTextSize();
  const int belowNumbers = area.GetBottom() + 1 + text.y;
  const wxRect titleBox((w - title.x) / 2, text.y / 4, title.x, title.y);
  const wxRect xTitleBox(area.x + (area.width - xTitle.x) / 2, belowNumbers, xTitle.x, h - 1 - belowNumbers);
  const wxRect yTitleBox(1, area.y + (area.height - yTitle.x) / 2, yTitle.y + 2, yTitle.x);
  EXPECT_GT(Ink(image, titleBox), 20);
  EXPECT_GT(Ink(image, xTitleBox), 20);
  EXPECT_GT(Ink(image, yTitleBox), 20);
  EXPECT_LT(yTitleBox.GetRight() + dc.GetTextExtent("0000").x, area.x - 4);
  EXPECT_TRUE(plot->GetTickLabels().empty());

  wxImage rest = image.Copy();
  for (const wxRect& box : {titleBox, xTitleBox, yTitleBox, wxRect(area.x, area.y, area.width + 1, area.height + 1)})
    rest.SetRGB(box, 255, 255, 255);
  EXPECT_EQ(Ink(rest, wxRect(1, 1, w - 2, h - 2)), 0) << "stray ink in the margins";
}

// Columns (or rows) of a line through the plot area that are not white,
// relative to the frame's first pixel.
std::vector<int> InkAlong(const wxImage& image, const wxRect& area, bool vertical, int across) {
  std::vector<int> hits;
  const int length = vertical ? area.height : area.width;
  for (int i = 0; i <= length; ++i) {
    const Rgb c = vertical ? At(image, area.x + across, area.y + i) : At(image, area.x + i, area.y + across);
    if (!(c == WHITE)) hits.push_back(i);
  }
  return hits;
}

TEST_F(DrawTest, GridFollowsThePreferredStepAndTheSpace) {
  struct Case {
    int width, height;
    float xStep, yStep;  // expected grid spacing in data units
  };
  const Case cases[] = {
      {418, 418, 0.1f, 0.1f}, {300, 100, 0.1f, 0.1f}, {299, 99, 0.2f, 0.2f},
      {150, 60, 0.2f, 0.2f},  {149, 40, 0.3f, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SetPlotArea(c.width, c.height);
    // A series must exist for the grid; it runs along the top frame line.
    AddFlatCurve(1.0f, 0, 1, XYPLOT_REFRESH, SLOT_RGB[0]);
    const wxImage image = Cached();
    const wxRect area = plot->GetPlotArea();

    // Vertical lines at trunc(k * step * width), horizontal ones at
    // trunc((1 - k * step) * height), plus the frame.
    std::set<int> columnSet{0, c.width}, rowSet{0, c.height};
    for (int k = 0; k * double(c.xStep) <= 1.0000001; ++k) columnSet.insert(int(k * double(c.xStep) * c.width));
    for (int k = 0; k * double(c.yStep) <= 1.0000001; ++k) rowSet.insert(int((1 - k * double(c.yStep)) * c.height));
    const std::vector<int> columns(columnSet.begin(), columnSet.end()), rows(rowSet.begin(), rowSet.end());

    // Probe half-way between two horizontal (vertical) lines.
    const int row = (rows[rows.size() / 2 - 1] + rows[rows.size() / 2]) / 2;
    const int column = (columns[columns.size() / 2 - 1] + columns[columns.size() / 2]) / 2;
    EXPECT_EQ(InkAlong(image, area, false, row), columns);
    EXPECT_EQ(InkAlong(image, area, true, column), rows);
    if (c.width == 300) {
      EXPECT_EQ(columns.size(), 11u);
    }
    Keep(image, ("grid" + std::to_string(c.width)).c_str());
  }
}

TEST_F(DrawTest, LogarithmicGridHasBlackDecadesAndGreySteps) {
  SetPlotArea(418, 418);
  plot->SetXRange(1, 100);
  const float xs[] = {1, 100}, ys[] = {0.95f, 0.95f};
  plot->AddCurve(xs, ys, 2, XYPLOT_LOG_X, *wxRED, 2, wxPENSTYLE_SOLID);
  const wxImage image = Cached();
  Keep(image, "logx");
  const int row = Pixel(1, 0.55f).y;
  for (float x : {1.0f, 10.0f, 100.0f}) EXPECT_EQ(At(image, Pixel(x, 0).x, row), BLACK) << x;
  for (float x : {2.0f, 5.0f, 20.0f, 90.0f}) EXPECT_EQ(At(image, Pixel(x, 0).x, row), GREY) << x;
  EXPECT_EQ(At(image, Pixel(1.5f, 0).x, row), WHITE);
  // A log axis ignores ranges that reach 0.
  plot->SetXRange(0, 10);
  EXPECT_EQ(plot->GetXMin(), 1);
}

TEST_F(DrawTest, CurvesInSlotColoursWithOddSeriesShifted) {
  SetPlotArea(418, 418);
  // Four separate flat curves, away from the grid lines.
  const float heights[] = {0.15f, 0.35f, 0.55f, 0.75f};
  for (int s = 0; s < 4; ++s)
    AddFlatCurve(heights[s], 0.05f, 0.55f, s ? XYPLOT_REFRESH | XYPLOT_APPEND : XYPLOT_REFRESH, SLOT_RGB[s]);
  wxImage image = Cached();
  Keep(image, "four");
  const int column = Pixel(0.33f, 0).x;
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const int y = Pixel(0, heights[s]).y + (s & 1);
    // A 2-pixel pen centred between rows y - 1 and y.
    EXPECT_EQ(At(image, column, y - 1), SLOT_RGB[s]);
    EXPECT_EQ(At(image, column, y), SLOT_RGB[s]);
    EXPECT_EQ(At(image, column, y - 2), WHITE);
    EXPECT_EQ(At(image, column, y + 1), WHITE);
  }

  // Series 0 and 1 on the same step-shaped data: series 0 on top, series 1
  // peeking out one pixel below and one to the right.
  const float xs[] = {0.05f, 0.55f, 0.55f}, ys[] = {0.35f, 0.35f, 0.85f};
  plot->AddCurve(xs, ys, 3, XYPLOT_REFRESH, Colour(SLOT_RGB[0]), 2, wxPENSTYLE_SOLID);
  plot->AddCurve(xs, ys, 3, XYPLOT_REFRESH | XYPLOT_APPEND, Colour(SLOT_RGB[1]), 2, wxPENSTYLE_SOLID);
  image = Cached();
  Keep(image, "shifted");
  const wxPoint corner = Pixel(0.55f, 0.35f);
  const int alongX = Pixel(0.33f, 0).x, alongY = Pixel(0, 0.62f).y;
  const std::vector<Rgb> down = {At(image, alongX, corner.y - 2), At(image, alongX, corner.y - 1),
                                 At(image, alongX, corner.y), At(image, alongX, corner.y + 1),
                                 At(image, alongX, corner.y + 2)};
  EXPECT_EQ(down, (std::vector<Rgb>{WHITE, SLOT_RGB[0], SLOT_RGB[0], SLOT_RGB[1], WHITE}));
  const std::vector<Rgb> right = {At(image, corner.x - 2, alongY), At(image, corner.x - 1, alongY),
                                  At(image, corner.x, alongY), At(image, corner.x + 1, alongY),
                                  At(image, corner.x + 2, alongY)};
  EXPECT_EQ(right, (std::vector<Rgb>{WHITE, SLOT_RGB[0], SLOT_RGB[0], SLOT_RGB[1], WHITE}));
}

TEST_F(DrawTest, CurvesStayInsideTheFrame) {
  SetPlotArea(300, 300);
  // Runs far outside the range on both ends; only the part inside may show.
  const float xs[] = {-5, 0.45f, 6}, ys[] = {-3, 0.45f, 4};
  plot->AddCurve(xs, ys, 3, XYPLOT_REFRESH, Colour(SLOT_RGB[2]), 2, wxPENSTYLE_SOLID);
  const wxImage image = Cached();
  const wxRect area = plot->GetPlotArea();
  int blueOutside = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      const bool near = x >= area.x - 1 && x <= area.GetRight() + 1 && y >= area.y - 1 && y <= area.GetBottom() + 1;
      if (!near && At(image, x, y).b > At(image, x, y).r + 50) ++blueOutside;
    }
  EXPECT_EQ(blueOutside, 0);
  EXPECT_EQ(At(image, Pixel(0.45f, 0.45f).x, Pixel(0.45f, 0.45f).y - 1).b, 255);
}

TEST_F(DrawTest, RangesRefuseEmptyAndInvertedOnes) {
  struct Case {
    float min, max;
  };
  for (const Case& c : {Case{1, 1}, Case{1, 0}, Case{NAN, 1}, Case{0, INFINITY}}) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    plot->SetXRange(c.min, c.max);
    plot->SetYRange(c.min, c.max);
    EXPECT_EQ(plot->GetXMin(), 0);
    EXPECT_EQ(plot->GetXMax(), 1);
    EXPECT_EQ(plot->GetYMin(), 0);
    EXPECT_EQ(plot->GetYMax(), 1);
  }
  plot->SetXRange(-2, 3);
  EXPECT_EQ(plot->GetXMin(), -2);
  EXPECT_EQ(plot->GetXMax(), 3);
}

TEST_F(DrawTest, AutomaticRanges) {
  SetPlotArea(418, 418);
  plot->SetGridSteps(0, 0);
  const float xs[] = {0.13f, 0.5f, 0.87f}, ys[] = {-3, 20, 47};
  plot->AddCurve(xs, ys, 3, XYPLOT_AUTO_X | XYPLOT_AUTO_Y, *wxRED, 1, wxPENSTYLE_SOLID);
  // Outward to the automatic grid steps: 0.1 over 418 px for x, 2 for y.
  EXPECT_FLOAT_EQ(plot->GetXMin(), 0.1f);
  EXPECT_FLOAT_EQ(plot->GetXMax(), 0.9f);
  EXPECT_FLOAT_EQ(plot->GetYMin(), -4);
  EXPECT_FLOAT_EQ(plot->GetYMax(), 48);

  // Extending keeps the current range as a start.
  plot->SetXRange(0, 0.5f);
  plot->AddCurve(xs, ys, 3, XYPLOT_AUTO_X | XYPLOT_EXTEND_RANGE, *wxRED, 1, wxPENSTYLE_SOLID);
  EXPECT_FLOAT_EQ(plot->GetXMin(), 0);
  EXPECT_FLOAT_EQ(plot->GetXMax(), 0.9f);

  // Logarithmic: down to a multiple of the lower decade, up to a fraction of
  // the upper one; values of 0 or less do not count.
  const float lx[] = {0, 3, 450};
  plot->AddCurve(lx, ys, 3, XYPLOT_LOG_X | XYPLOT_AUTO_X, *wxRED, 1, wxPENSTYLE_SOLID);
  EXPECT_FLOAT_EQ(plot->GetXMin(), 3);
  EXPECT_FLOAT_EQ(plot->GetXMax(), 500);

  // A preferred step is used in whole multiples: 12 * 0.1 spans 10 px of y.
  plot->SetGridSteps(0.1f, 0.1f);
  plot->AddCurve(xs, ys, 3, XYPLOT_AUTO_Y, *wxRED, 1, wxPENSTYLE_SOLID);
  EXPECT_FLOAT_EQ(plot->GetYMin(), -3.6f);
  EXPECT_FLOAT_EQ(plot->GetYMax(), 48);
}

TEST_F(DrawTest, MinimumSizeLeavesA418PixelPlotArea) {
  const wxSize minimum = plot->GetMinSize();
  plot->SetSize(minimum);
  plot->RenderBitmap();
  EXPECT_EQ(plot->GetPlotArea().GetSize(), wxSize(418, 418));
  // The minimum is no larger than the margins need: a pixel less is a
  // smaller area.
  plot->SetSize(minimum - wxSize(1, 0));
  plot->RenderBitmap();
  EXPECT_LT(plot->GetPlotArea().GetWidth(), 418);
  plot->SetSize(minimum - wxSize(0, 1));
  plot->RenderBitmap();
  EXPECT_LT(plot->GetPlotArea().GetHeight(), 418);
}

// The numbers at the axes, on the main window's set-up (data 0..1 read as
// 0..127, a line every 16) and on plain ones: each where its line is, in
// ink, clear of the frame, the titles and each other, the ends always
// numbered.
TEST_F(DrawTest, AxesAreNumberedAtTheirLinesAndEnds) {
  const std::vector<std::string> midiScale = {"0", "16", "32", "48", "64", "80", "96", "112", "127"};
  struct Case {
    int width, height;
    float step, scale;
    std::vector<std::string> x, y;
  };
  const Case cases[] = {
      {418, 418, 16 / 127.0f, 127, midiScale, midiScale},
      // Narrow: every second line (the grid's own choice), and 112 gives way to
      // the end; low: the y numbers would touch, so they thin out (how far
      // depends on the font's height: only the ends are sure).
      {150, 40, 16 / 127.0f, 127, {"0", "32", "64", "96", "127"}, {"0", "...", "127"}},
      {418, 418, 0.1f, 1, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"},
       {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", step " << c.step);
    plot->SetGridSteps(c.step, c.step);
    plot->SetTickLabelScale(c.scale, c.scale);
    SetPlotArea(c.width, c.height);
    AddFlatCurve(1.0f, 0, 1, XYPLOT_REFRESH, SLOT_RGB[0]);
    const wxImage image = Cached();
    Keep(image, ("numbers" + std::to_string(c.width)).c_str());
    const wxRect area = plot->GetPlotArea();
    std::vector<std::string> xs, ys;
    std::vector<wxRect> boxes;
    for (const XYPlot::TickLabel& label : plot->GetTickLabels()) {
      SCOPED_TRACE(label.text.ToStdString());
      (label.xAxis ? xs : ys).push_back(label.text.ToStdString());
      const wxRect& box = label.box;
      EXPECT_GT(Ink(image, box), 3) << "not drawn";
      double value = 0;
      ASSERT_TRUE(label.text.ToCDouble(&value));
      if (label.xAxis) {
        EXPECT_GT(box.GetTop(), area.GetBottom() + 1);
        // The title's row begins a few pixels more than a line below the frame.
        EXPECT_LE(box.GetBottom(), area.GetBottom() + 1 + plot->GetTextSize().y + 3) << "into the title's row";
        const int line = Pixel(float(value / c.scale), 0).x;
        EXPECT_TRUE(box.GetLeft() <= line && line <= box.GetRight()) << "not at its line " << line;
      } else {
        EXPECT_LT(box.GetRight(), area.x - 1);
        const int line = Pixel(0, float(value / c.scale)).y;
        EXPECT_TRUE(box.GetTop() <= line && line <= box.GetBottom()) << "not at its line " << line;
      }
      for (const wxRect& other : boxes) EXPECT_FALSE(box.Intersects(other)) << "overlaps another number";
      boxes.push_back(box);
    }
    EXPECT_EQ(xs, c.x);
    if (c.y.size() == 3 && c.y[1] == "...") {
      ASSERT_GE(ys.size(), 2u);
      EXPECT_EQ(ys.front(), c.y.front());
      EXPECT_EQ(ys.back(), c.y.back());
      EXPECT_LT(ys.size(), midiScale.size()) << "the numbers thin out";
    } else {
      EXPECT_EQ(ys, c.y);
    }
  }

  // A logarithmic axis numbers its decades.
  plot->SetTickLabelScale(1, 1);
  SetPlotArea(418, 418);
  plot->SetXRange(1, 100);
  const float xs[] = {1, 100}, ys[] = {0.5f, 0.5f};
  plot->AddCurve(xs, ys, 2, XYPLOT_LOG_X, *wxRED, 2, wxPENSTYLE_SOLID);
  std::vector<std::string> decades;
  for (const XYPlot::TickLabel& label : plot->GetTickLabels())
    if (label.xAxis) decades.push_back(label.text.ToStdString());
  EXPECT_EQ(decades, (std::vector<std::string>{"1", "10", "100"}));
}

// The image drawn onto another device context is the cached one.
TEST_F(DrawTest, DrawingOntoAnyContextGivesTheCachedImage) {
  plot->SetTickLabelScale(127, 127);
  SetPlotArea(300, 200);
  AddDiagonalCurves(2);
  const wxImage cached = Cached();
  wxBitmap target(plot->GetClientSize(), 24);
  {
    wxMemoryDC dc(target);
    plot->Draw(dc, 1);
  }
  const wxImage drawn = target.ConvertToImage();
  ASSERT_EQ(drawn.GetSize(), cached.GetSize());
  int different = 0;
  for (int y = 0; y < drawn.GetHeight(); ++y)
    for (int x = 0; x < drawn.GetWidth(); ++x) different += !(At(drawn, x, y) == At(cached, x, y));
  EXPECT_EQ(different, 0);
}

TEST_F(DrawTest, AppendingKeepsEarlierSeriesAndReplacingDropsThem) {
  AddDiagonalCurves(4);
  ASSERT_EQ(plot->GetSeriesCount(), 4u);
  for (unsigned s = 0; s <= 4; ++s) EXPECT_EQ(plot->GetSeriesStart(s), int(128 * s));
  const float xs[] = {0, 1}, ys[] = {1, 0};
  plot->AddCurve(xs, ys, 2, XYPLOT_REFRESH, *wxRED, 2, wxPENSTYLE_SOLID);
  EXPECT_EQ(plot->GetSeriesCount(), 1u);
  EXPECT_EQ(plot->GetSeriesStart(1), 2);
  // Only the falling line is left.
  const wxImage image = Cached();
  EXPECT_EQ(At(image, Pixel(0.25f, 0.75f).x, Pixel(0.25f, 0.75f).y).r, 255);
  EXPECT_EQ(At(image, Pixel(0.25f, 0.25f).x, Pixel(0.25f, 0.25f).y - 1), WHITE);
}

}  // namespace
}  // namespace plottest
