#include "plot/xy_plot.h"

#include "plot/grid_step.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/image.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>

#include "plot/palette.h"
#include "ui/native_widgets_ui.h"

#include <wx/listimpl.cpp>
WX_DEFINE_LIST(PenList);

wxDEFINE_EVENT(EVT_XYPLOT_TRACK, XYPlotTrackEvent);

// ---------------------------------------------------------------------------
// XYPlotTrackEvent

wxIMPLEMENT_DYNAMIC_CLASS(XYPlotTrackEvent, wxNotifyEvent);

XYPlotTrackEvent::XYPlotTrackEvent(wxEventType type, int id) : wxNotifyEvent(type, id) {}

XYPlotTrackEvent::XYPlotTrackEvent(const XYPlotTrackEvent& other)
    : wxNotifyEvent(other),
      fractions(other.fractions),
      indices(other.indices),
      inside(other.inside) {}

XYPlotTrackEvent::~XYPlotTrackEvent() {}

wxEvent* XYPlotTrackEvent::Clone() const { return new XYPlotTrackEvent(*this); }

// ---------------------------------------------------------------------------
// XYPlot

namespace {

constexpr int PLACEHOLDER_SIZE = 100;
// The plot area at the minimum size; the margins come on top.
constexpr int MIN_PLOT_SIZE = 418;
constexpr int X_GRID_SPACING = 30;  // pixels between vertical grid lines, at least
constexpr int Y_GRID_SPACING = 10;
// Grid lines are at least a few pixels apart, so more than this many can only
// come from a range the float step cannot resolve; such a grid is skipped.
constexpr double MAX_GRID_LINES = 10000;
// Around the numbers and titles in the margins, in window pixels.
constexpr int EDGE_GAP = 2;           // the control's edge to the upright axis title
constexpr int TITLE_GAP = 3;          // that title to the numbers beside the area
constexpr int NUMBER_GAP = 4;         // the numbers to the frame beside them
constexpr int NUMBER_GAP_BELOW = 3;   // the frame to the numbers under it
constexpr int TITLE_GAP_BELOW = 1;    // those numbers to the axis title under them
constexpr int NUMBER_SPACING = 4;     // the least room between two numbers of an axis

// The margins around the plot area, given the extent of "0000" in the plot's
// font: on the left the upright axis title and numbers up to four digits
// wide, above the area the title, under it a row of numbers and the axis
// title, on the right room for half of the last number.
struct Margins {
  int left, top, right, bottom;
};
Margins MarginsFor(const wxSize& text) {
  return {EDGE_GAP + text.y + TITLE_GAP + text.x + NUMBER_GAP, (3 * text.y) / 2, text.x / 2,
          NUMBER_GAP_BELOW + text.y + TITLE_GAP_BELOW + text.y + EDGE_GAP};
}

// Cairo keeps coordinates in 24.8 fixed point, so pixels far outside the
// window are pulled in to where that still works.
constexpr double MAX_PIXEL = 1 << 22;

// Truncates a pixel coordinate toward zero; false when it is not a number.
bool ToPixel(double value, int& pixel) {
  if (!std::isfinite(value)) return false;
  pixel = static_cast<int>(std::clamp(value, -MAX_PIXEL, MAX_PIXEL));
  return true;
}

bool GoodRange(float min, float max) {
  return std::isfinite(min) && std::isfinite(max) && max > min && std::isfinite(max - min);
}

bool UsableRange(float min, float max, bool log) { return GoodRange(min, max) && !(log && min <= 0); }

// A grid line just past an end still lands on the frame's pixel; it is not
// numbered, as the number there is the end's.
bool InRange(double value, float min, float max) {
  const double slack = (double(max) - min) * 1e-6;
  return value >= min - slack && value <= max + slack;
}

wxColour ToColour(const hlv::Rgb& c) { return wxColour(c.r, c.g, c.b); }

// Dark desktops get a dark plot; the toolkit tells by its window colours.
hlv::PlotPalette DesktopPalette() { return hlv::MakePlotPalette(wxSystemSettings::GetAppearance().IsDark()); }

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(XYPlot, wxWindow);

wxBEGIN_EVENT_TABLE(XYPlot, wxWindow)
  EVT_PAINT(XYPlot::OnPaint)
  EVT_SIZE(XYPlot::OnSize)
  EVT_MOTION(XYPlot::OnMotion)
  EVT_LEAVE_WINDOW(XYPlot::OnLeaveWindow)
  EVT_SET_FOCUS(XYPlot::OnFocusChanged)
  EVT_KILL_FOCUS(XYPlot::OnFocusChanged)
  EVT_DPI_CHANGED(XYPlot::OnDpiChanged)
  EVT_SYS_COLOUR_CHANGED(XYPlot::OnSysColourChanged)
wxEND_EVENT_TABLE()

XYPlot::XYPlot() { Init(); }

XYPlot::XYPlot(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxString& name) {
  Init();
  Create(parent, id, pos, size, style, name);
}

XYPlot::~XYPlot() {}

void XYPlot::Init() {
  xMin = yMin = FLT_MAX;
  xMax = yMax = -FLT_MAX;
  seriesStart.assign(1, 0);
  font = wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                wxFONTENCODING_DEFAULT);
  bitmap = std::make_unique<wxBitmap>(PLACEHOLDER_SIZE, PLACEHOLDER_SIZE, wxBITMAP_SCREEN_DEPTH);
}

bool XYPlot::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                    long style, const wxString& name) {
  // The cached image covers the whole client area: nothing to erase.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!wxWindow::Create(parent, id, pos, size, style, name)) return false;
  // Every paint context asks the window for its font and colours; inherited
  // ones are looked up in the toolkit's theme each time, which cost more than
  // the rest of a marker's repaint. The plot draws with colours of its own,
  // so the inherited values are kept as they are now.
  SetOwnFont(GetFont());
  SetOwnForegroundColour(GetForegroundColour());
  SetOwnBackgroundColour(GetBackgroundColour());
  palette = DesktopPalette();
  wxMemoryDC dc(*bitmap);
  dc.SetFont(font);
  wxCoord w = 0, h = 0;
  dc.GetTextExtent("0000", &w, &h);
  zeroesExtent = wxSize(w, h);
  const Margins m = MarginsFor(zeroesExtent);
  SetMinSize(wxSize(m.left + m.right + MIN_PLOT_SIZE, m.top + m.bottom + MIN_PLOT_SIZE));
  return true;
}

void XYPlot::AddCurve(const float* x, const float* y, int count, int flags, wxColour colour,
                      int penWidth, int penStyle) {
  if (count < 0 || (count > 0 && (!x || !y))) return;
  const bool append = (flags & XYPLOT_APPEND) != 0;
  const long long newTotal = (append ? seriesStart[seriesCount] : 0) + static_cast<long long>(count);
  if (newTotal > INT_MAX) return;

  // With no room to draw in, the image stays as the last curves left it:
  // draw those before they are replaced.
  const wxSize client = GetClientSize();
  if (client.x <= 0 || client.y <= 0) RenderIfNeeded();

  if (!append) pens.Clear();
  pens.Append(wxThePenList->FindOrCreatePen(colour, penWidth, static_cast<wxPenStyle>(penStyle)));
  logX = (flags & XYPLOT_LOG_X) != 0;
  logY = (flags & XYPLOT_LOG_Y) != 0;

  seriesCount = append ? seriesCount + 1 : 1;
  while (markerShown.size() < seriesCount) markerShown.Add(0);
  while (markerX.size() < seriesCount) markerX.Add(0);
  while (markerY.size() < seriesCount) markerY.Add(0);
  seriesStart.resize(seriesCount + 1);
  const int first = seriesStart[seriesCount - 1];
  seriesStart[seriesCount] = first + count;

  const int total = seriesStart[seriesCount];
  if (valueCapacity < total) {
    auto grownX = std::make_unique<float[]>(total);
    auto grownY = std::make_unique<float[]>(total);
    if (valueCapacity > 0) {
      std::memcpy(grownX.get(), xValues.get(), sizeof(float) * valueCapacity);
      std::memcpy(grownY.get(), yValues.get(), sizeof(float) * valueCapacity);
    }
    xValues = std::move(grownX);
    yValues = std::move(grownY);
    valueCapacity = total;
  }
  if (count > 0) {
    std::memcpy(xValues.get() + first, x, sizeof(float) * count);
    std::memcpy(yValues.get() + first, y, sizeof(float) * count);
  }

  const bool extend = (flags & XYPLOT_EXTEND_RANGE) != 0;
  if (flags & XYPLOT_AUTO_X) AutoRangeX(extend);
  if (flags & XYPLOT_AUTO_Y) AutoRangeY(extend);
  Relayout();
  if (flags & XYPLOT_REFRESH) {
    Refresh(false);
    screenStale = false;
  }
}

// A pending image shows the range and grid it was asked for with, so it is
// drawn before they change.
void XYPlot::SetXRange(float min, float max) {
  if (!UsableRange(min, max, logX)) return;
  RenderIfNeeded();
  xMin = min;
  xMax = max;
  screenStale = true;  // markers would now land elsewhere than on the shown image
}

void XYPlot::SetYRange(float min, float max) {
  if (!UsableRange(min, max, logY)) return;
  RenderIfNeeded();
  yMin = min;
  yMax = max;
  screenStale = true;
}

void XYPlot::SetGridSteps(float xStep, float yStep) {
  RenderIfNeeded();
  xGridStep = xStep;
  yGridStep = yStep;
}

void XYPlot::SetTickLabelScale(float xScale, float yScale) {
  if (!std::isfinite(xScale) || !std::isfinite(yScale) || xScale == 0 || yScale == 0) return;
  RenderIfNeeded();
  xTickScale = xScale;
  yTickScale = yScale;
}

float XYPlot::GridStep(float range, float preferred, int pixelSpan, int minSpacing) {
  return hlv::GridStep(range, preferred, pixelSpan, minSpacing);
}

namespace {

// The range automatic ranging makes of data from lo to hi: out to whole grid
// steps, or on a logarithmic axis to a multiple of the lower decade and a
// fraction of the upper one.
std::pair<float, float> OutwardRange(float lo, float hi, bool log, float preferred, int pixelSpan,
                                     int minSpacing) {
  if (!log) {
    const double s = XYPlot::GridStep(hi - lo, preferred, pixelSpan, minSpacing);
    return {static_cast<float>(s * std::floor(lo / s)), static_cast<float>(s * std::ceil(hi / s))};
  }
  const double a = std::pow(10.0, std::floor(std::log10(lo)));
  const double b = std::pow(10.0, std::ceil(std::log10(hi)));
  return {static_cast<float>(a * std::floor(lo / a)), static_cast<float>(b / std::floor(b / hi))};
}

}  // namespace

// Both run inside AddCurve and so set the range directly: SetXRange would draw
// the pending image that the curve being added is about to replace.
void XYPlot::AutoRange(const float* values, bool logarithmic, float gridStep, int pixelSpan, int minSpacing,
                       bool extend, float& rangeMin, float& rangeMax) {
  float lo = extend ? rangeMin : FLT_MAX;
  float hi = extend ? rangeMax : -FLT_MAX;
  for (int i = 0; i < seriesStart[seriesCount]; ++i) {
    const float v = values[i];
    if (logarithmic && v <= 0) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const auto [min, max] = OutwardRange(lo, hi, logarithmic, gridStep, pixelSpan, minSpacing);
  if (!UsableRange(min, max, logarithmic)) return;
  rangeMin = min;
  rangeMax = max;
  screenStale = true;
}

void XYPlot::AutoRangeX(bool extend) {
  AutoRange(xValues.get(), logX, xGridStep, plotWidth, X_GRID_SPACING, extend, xMin, xMax);
}

void XYPlot::AutoRangeY(bool extend) {
  AutoRange(yValues.get(), logY, yGridStep, plotHeight, Y_GRID_SPACING, extend, yMin, yMax);
}

bool XYPlot::ValueToPixel(float x, float y, wxPoint& pixel) const { return MapToPixel(x, y, 1, pixel); }

// `scale` device pixels per window pixel: the image is drawn at the screen's
// own resolution.
bool XYPlot::MapToPixel(float x, float y, int scale, wxPoint& pixel) const {
  const double width = double(plotWidth) * scale, height = double(plotHeight) * scale;
  bool ok = true;
  if (!logX) {
    ok = ToPixel((double(x) - xMin) / (double(xMax) - xMin) * width, pixel.x) && ok;
  } else if (x > 0) {
    ok = ToPixel(std::log10(double(x) / xMin) / std::log10(double(xMax) / xMin) * width, pixel.x) && ok;
  } else {
    ok = false;
  }
  if (!logY) {
    ok = ToPixel((double(yMax) - y) / (double(yMax) - yMin) * height, pixel.y) && ok;
  } else if (y > 0) {
    ok = ToPixel(std::log10(double(yMax) / y) / std::log10(double(yMax) / yMin) * height, pixel.y) && ok;
  } else {
    ok = false;
  }
  pixel.x += marginX * scale;
  pixel.y += marginY * scale;
  return ok;
}

bool XYPlot::PixelToValue(const wxPoint& pixel, float& x, float& y) const {
  const int dx = pixel.x - marginX;
  const int dy = pixel.y - marginY;
  if (!logX) {
    x = static_cast<float>(xMin + (double(xMax) - xMin) / plotWidth * dx);
  } else {
    x = static_cast<float>(xMin * std::pow(double(xMax) / xMin, double(dx) / plotWidth));
  }
  if (!logY) {
    y = static_cast<float>(yMax - (double(yMax) - yMin) / plotHeight * dy);
  } else {
    y = static_cast<float>(yMax * std::pow(double(yMax) / yMin, -double(dy) / plotHeight));
  }
  return dx >= 0 && dx <= plotWidth && dy >= 0 && dy <= plotHeight;
}

void XYPlot::RenderBitmap() {
  Relayout();
  RenderIfNeeded();
}

void XYPlot::RenderIfNeeded() const {
  if (!imagePending) return;
  imagePending = false;
  DrawImage();
}

// The geometry is worked out at once, since ranging, mouse tracking and marker
// repaints read it; only the drawing waits.
void XYPlot::Relayout() {
  GetClientSize(&clientWidth, &clientHeight);
  screenStale = true;
  // Not laid out yet: the image and geometry stay; the next size event renders.
  if (clientWidth <= 0 || clientHeight <= 0) return;
  textWidth = zeroesExtent.x;
  textHeight = zeroesExtent.y;
  const Margins m = MarginsFor(zeroesExtent);
  marginX = m.left;
  marginY = m.top;
  plotWidth = clientWidth - marginX - m.right;
  plotHeight = clientHeight - marginY - m.bottom;
  imageSize = wxSize(clientWidth, clientHeight);
  imageScale = std::max(1, static_cast<int>(std::lround(GetContentScaleFactor())));
  // The title is the control's name, shown in the user's language.
  imageTitle = wxGetTranslation(GetName());
  imagePending = true;
}

void XYPlot::DrawImage() const {
  // Everything is drawn in device pixels, k of them per window pixel, so that
  // lines stay one device pixel thin and text sharp on a scaled screen.
  const int k = imageScale;
  const wxSize size(imageSize.x * k, imageSize.y * k);
  if (bitmap && (bitmap->GetSize() != size || bitmap->GetScaleFactor() != k)) bitmap.reset();
  if (!bitmap) bitmap = std::make_unique<wxBitmap>(size.x, size.y, wxBITMAP_SCREEN_DEPTH);
  bitmap->SetScaleFactor(1);
  {
    wxMemoryDC dc(*bitmap);
    Draw(dc, k);
  }
  // Shown at the window's size, one image pixel to one device pixel.
  bitmap->SetScaleFactor(k);
}

void XYPlot::Draw(wxDC& dc, int scale) const {
  const int k = std::max(1, scale);
  const int w = imageSize.x * k, h = imageSize.y * k;
  const int mx = marginX * k, my = marginY * k, pw = plotWidth * k, ph = plotHeight * k;

  wxFont deviceFont(font);
  if (k != 1) deviceFont.SetFractionalPointSize(font.GetFractionalPointSize() * k);
  dc.SetFont(deviceFont);

  // Plot area and its frame; mitred so that the corners are as strong as
  // the sides.
  wxPen framePen(ToColour(palette.frame), 1, wxPENSTYLE_SOLID);
  framePen.SetJoin(wxJOIN_MITER);
  dc.SetPen(framePen);
  dc.SetBrush(wxBrush(ToColour(palette.background)));
  dc.DrawRectangle(mx, my, pw + 1, ph + 1);

  // Margins and the border along the control's edge, leaving the frame alone.
  wxRegion margins(0, 0, w, my);
  margins.Union(0, my + ph + 1, w, h);
  margins.Union(0, 0, mx, h);
  margins.Union(mx + pw + 1, 0, w, h);
  dc.SetDeviceClippingRegion(margins);
  dc.DrawRectangle(0, 0, w, h);
  dc.DestroyClippingRegion();

  dc.SetFont(deviceFont);
  dc.SetTextForeground(ToColour(palette.text));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  wxCoord tw = 0, th = 0;
  const wxString& title = imageTitle;
  dc.GetTextExtent(title, &tw, &th);
  dc.DrawText(title, (w - tw) / 2, textHeight * k / 4);
  // The axis titles are centred on the plot area, beyond its numbers.
  const wxString xTitle = _("Sensor Input");
  dc.GetTextExtent(xTitle, &tw, &th);
  dc.DrawText(xTitle, mx + (pw - tw) / 2, my + ph + (NUMBER_GAP_BELOW + textHeight + TITLE_GAP_BELOW) * k);
  const wxString yTitle = _("MIDI Output");
  dc.GetTextExtent(yTitle, &tw, &th);
  dc.DrawRotatedText(yTitle, EDGE_GAP * k, my + (ph + tw) / 2, 90);

  tickLabels.clear();
  if (seriesCount > 0 && plotWidth > 0 && plotHeight > 0) {
    std::vector<Tick> xTicks, yTicks;
    double xStep = 0, yStep = 0;
    DrawGrid(dc, palette, k, xTicks, yTicks, xStep, yStep);
    DrawTickLabels(dc, k, xTicks, xStep, true);
    DrawTickLabels(dc, k, yTicks, yStep, false);
    // Grid lines at the ends of the range fall on the frame, which keeps
    // its own colour where the two differ.
    dc.SetPen(framePen);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(mx, my, pw + 1, ph + 1);

    dc.SetClippingRegion(mx - 1, my - 1, pw + 2, ph + 2);
    // Last series first, so that series 0 ends up on top.
    int series = static_cast<int>(seriesCount) - 1;
    for (PenList::compatibility_iterator node = pens.GetLast(); node && series >= 0;
         node = node->GetPrevious(), --series) {
      const int first = seriesStart[series];
      const int count = seriesStart[series + 1] - first;
      if (pointCapacity < count) {
        points = std::make_unique<wxPoint[]>(count);
        pointCapacity = count;
      }
      // Odd series sit one pixel right and down, so that curves lying on
      // each other stay visible.
      const int shift = (series & 1) * k;
      int kept = 0;
      for (int i = first; i < first + count; ++i) {
        wxPoint p;
        if (!MapToPixel(xValues[i], yValues[i], k, p)) continue;
        points[kept++] = wxPoint(p.x + shift, p.y + shift);
      }
      if (kept < 2) continue;
      wxPen pen(*node->GetData());
      pen.SetWidth(pen.GetWidth() * k);
      dc.SetPen(pen);
      dc.DrawLines(kept, points.get());
    }
    dc.DestroyClippingRegion();
  }
}

void XYPlot::DrawGrid(wxDC& dc, const hlv::PlotPalette& palette, int k, std::vector<Tick>& xTicks,
                      std::vector<Tick>& yTicks, double& xStep, double& yStep) const {
  const wxPen& major = *wxThePenList->FindOrCreatePen(ToColour(palette.grid), 1, wxPENSTYLE_SOLID);
  const wxPen& grey = *wxThePenList->FindOrCreatePen(ToColour(palette.minorGrid), 1, wxPENSTYLE_SOLID);
  const wxPen& decade = *wxThePenList->FindOrCreatePen(ToColour(palette.frame), 1, wxPENSTYLE_SOLID);
  dc.SetPen(major);
  const int width = plotWidth * k, height = plotHeight * k;
  const int left = marginX * k, top = marginY * k, right = left + width, bottom = top + height;

  // Numbered: every line of a linear axis, the decades of a logarithmic one.
  if (!logX) {
    if (GoodRange(xMin, xMax)) {
      const double s = GridStep(xMax - xMin, xGridStep, plotWidth, X_GRID_SPACING);
      const double kFirst = std::floor(xMin / s), kLast = std::ceil(xMax / s);
      if (s > 0 && std::isfinite(s) && kLast - kFirst <= MAX_GRID_LINES) {
        xStep = s;
        for (double n = kFirst; n <= kLast; ++n) {
          int px;
          if (ToPixel((n * s - xMin) / (double(xMax) - xMin) * width, px) && px >= 0 && px <= width) {
            dc.DrawLine(left + px, top, left + px, bottom);
            if (InRange(n * s, xMin, xMax)) xTicks.push_back({px, n * s});
          }
        }
      }
    }
  } else if (xMin > 0 && GoodRange(xMin, xMax)) {
    const double span = std::log10(double(xMax) / xMin);
    for (double d = std::floor(std::log10(xMin)); d <= std::ceil(std::log10(xMax)); ++d) {
      dc.SetPen(decade);  // the decade itself is strong, 2..9 times it grey
      for (int m = 1; m <= 9; ++m) {
        int px;
        if (ToPixel(std::log10(m * std::pow(10.0, d) / xMin) / span * width, px) && px >= 0 && px <= width) {
          dc.DrawLine(left + px, top, left + px, bottom);
          if (m == 1 && InRange(std::pow(10.0, d), xMin, xMax)) xTicks.push_back({px, std::pow(10.0, d)});
        }
        dc.SetPen(grey);
      }
    }
  }

  dc.SetPen(major);
  if (!logY) {
    if (GoodRange(yMin, yMax)) {
      const double s = GridStep(yMax - yMin, yGridStep, plotHeight, Y_GRID_SPACING);
      const double kFirst = std::floor(yMin / s), kLast = std::ceil(yMax / s);
      if (s > 0 && std::isfinite(s) && kLast - kFirst <= MAX_GRID_LINES) {
        yStep = s;
        for (double n = kFirst; n <= kLast; ++n) {
          int py;
          if (ToPixel((yMax - n * s) / (double(yMax) - yMin) * height, py) && py >= 0 && py <= height) {
            dc.DrawLine(left, top + py, right, top + py);
            if (InRange(n * s, yMin, yMax)) yTicks.push_back({height - py, n * s});
          }
        }
      }
    }
  } else if (yMin > 0 && GoodRange(yMin, yMax)) {
    const double span = std::log10(double(yMax) / yMin);
    for (double d = std::floor(std::log10(yMin)); d <= std::ceil(std::log10(yMax)); ++d) {
      dc.SetPen(decade);
      for (int m = 1; m <= 9; ++m) {
        int py;
        if (ToPixel(std::log10(yMax / (m * std::pow(10.0, d))) / span * height, py) && py >= 0 && py <= height) {
          dc.DrawLine(left, top + py, right, top + py);
          if (m == 1 && InRange(std::pow(10.0, d), yMin, yMax)) yTicks.push_back({height - py, std::pow(10.0, d)});
        }
        dc.SetPen(grey);
      }
    }
  }

  // The ends of a linear axis are numbered too, where no line falls on them.
  auto addEnds = [](std::vector<Tick>& ticks, int span, double lo, double hi) {
    if (ticks.empty() || ticks.front().pixel != 0) ticks.insert(ticks.begin(), {0, lo});
    if (ticks.back().pixel != span) ticks.push_back({span, hi});
  };
  if (!logX && xStep > 0) addEnds(xTicks, width, xMin, xMax);
  if (!logY && yStep > 0) addEnds(yTicks, height, yMin, yMax);
}

wxSize XYPlot::TickExtent(wxDC& dc, const wxString& text, int scale) const {
  for (const MeasuredText& m : tickExtents) {
    if (m.scale == scale && m.text == text) return m.extent;
  }
  // Numbers are few (a dozen per axis and range); this only bounds the list.
  if (tickExtents.size() >= 256) tickExtents.clear();
  tickExtents.push_back({text, scale, dc.GetTextExtent(text)});
  return tickExtents.back().extent;
}

// The numbers along one axis, from its lower end up; where two would come
// too close, the one nearer the upper end gives way, except the upper end's
// own, which always shows.
void XYPlot::DrawTickLabels(wxDC& dc, int k, const std::vector<Tick>& ticks, double step, bool xAxis) const {
  if (ticks.empty()) return;
  const double labelScale = xAxis ? xTickScale : yTickScale;
  const int w = imageSize.x * k, h = imageSize.y * k;
  const int mx = marginX * k, my = marginY * k, ph = plotHeight * k;
  struct Placed {
    wxString text;
    wxRect box;
  };
  auto place = [&](const Tick& tick) {
    // Logarithmic axes number their decades, each with the decimals it needs.
    const double shownStep = (step > 0 ? step : tick.value) * std::fabs(labelScale);
    const wxString text = wxString::FromUTF8(hlv::TickText(tick.value * labelScale, shownStep));
    const wxSize extent = TickExtent(dc, text, k);
    wxRect box;
    if (xAxis) {
      box = wxRect(mx + tick.pixel - extent.x / 2, my + ph + NUMBER_GAP_BELOW * k, extent.x, extent.y);
      box.x = std::clamp(box.x, k, std::max(k, w - k - extent.x));
    } else {
      box = wxRect(mx - NUMBER_GAP * k - extent.x, my + ph - tick.pixel - extent.y / 2, extent.x, extent.y);
      // The lowest stays above the row of x numbers, clear of the one at the
      // same corner.
      const int lowest = std::min(h - k - extent.y, my + ph + (NUMBER_GAP_BELOW - 1) * k - extent.y);
      box.y = std::clamp(box.y, k, std::max(k, lowest));
    }
    return Placed{text, box};
  };
  // Along the axis: x grows to the right, y upwards (box tops shrink).
  auto lowEnd = [xAxis](const wxRect& r) { return xAxis ? r.GetLeft() : -r.GetBottom(); };
  auto highEnd = [xAxis](const wxRect& r) { return xAxis ? r.GetRight() : -r.GetTop(); };
  const int room = NUMBER_SPACING * k;
  const Placed last = place(ticks.back());
  std::vector<Placed> shown;
  for (size_t i = 0; i + 1 < ticks.size(); ++i) {
    Placed p = place(ticks[i]);
    if (!shown.empty() && lowEnd(p.box) <= highEnd(shown.back().box) + room) continue;
    if (highEnd(p.box) + room >= lowEnd(last.box)) continue;
    shown.push_back(std::move(p));
  }
  shown.push_back(last);
  for (const Placed& p : shown) {
    dc.DrawText(p.text, p.box.x, p.box.y);
    tickLabels.push_back({p.text, wxRect(p.box.x / k, p.box.y / k, (p.box.width + k - 1) / k,
                                         (p.box.height + k - 1) / k),
                          xAxis});
  }
}

bool XYPlot::IsMarkerShown(int series) const {
  return series >= 0 && static_cast<unsigned>(series) < seriesCount && markerShown[series] != 0;
}

wxPoint XYPlot::MarkerCentre(int series) const {
  wxPoint p(0, 0);
  ValueToPixel(static_cast<float>(markerX[series]), static_cast<float>(markerY[series]), p);
  return p + wxPoint(series & 1, series & 1);
}

namespace {

// Half the pen outside the radius, plus room for antialiasing and the arc
// approximation.
int MarkerReach(const wxPen& pen) { return XYPlot::MARKER_RADIUS + std::max(pen.GetWidth(), 1) + 1; }

}  // namespace

wxRect XYPlot::MarkerRect(int series) const {
  if (!IsMarkerShown(series)) return wxRect();
  const int reach = MarkerReach(*pens.Item(series)->GetData());
  const wxPoint c = MarkerCentre(series);
  return wxRect(c.x - reach, c.y - reach, 2 * reach + 1, 2 * reach + 1);
}

// Drawn once into a transparent image of MarkerRect's size and then copied:
// a copy gives the same pixels however the paint is clipped, where drawing
// the shape anew gives edges that depend on the clipping's shape.
const wxBitmap& XYPlot::MarkerSprite(int series) const {
  const wxPen& pen = *pens.Item(series)->GetData();
  const hlv::MarkerShape shape = MarkerShapeOf(series);
  const wxColour ground = ToColour(palette.background);
  for (const Sprite& s : sprites) {
    if (s.shape == shape && s.scale == imageScale && s.colour == pen.GetColour() && s.width == pen.GetWidth() &&
        s.style == pen.GetStyle() && s.ground == ground)
      return s.bitmap;
  }
  if (sprites.size() >= 16) sprites.clear();  // pens and shapes are few; this only bounds it
  const int reach = MarkerReach(pen);
  // Drawn through a graphics context into an image whose alpha starts at 0:
  // a memory DC keeps no alpha where the platform draws with GDI.
  const int side = (2 * reach + 1) * imageScale;
  wxImage image(side, side);
  image.InitAlpha();
  std::memset(image.GetAlpha(), 0, static_cast<size_t>(side) * side);
  {
    wxGCDC dc(wxGraphicsContext::Create(image));
    dc.SetUserScale(imageScale, imageScale);
    dc.SetPen(pen);
    dc.SetBrush(wxBrush(ground));
    DrawMarker(dc, wxPoint(reach, reach), shape);
  }
  const wxBitmap bitmap(image, 32, imageScale);
  sprites.push_back({shape, imageScale, pen.GetColour(), pen.GetWidth(), pen.GetStyle(), ground, bitmap});
  return sprites.back().bitmap;
}

void XYPlot::SetMarker(int pointIndex, float fraction, int series) {
  if (series < 0 || static_cast<unsigned>(series) >= seriesCount || seriesStart[seriesCount] <= 0)
    return;
  const int first = seriesStart[series];
  const int count = seriesStart[series + 1] - first;
  // Calls that would read past the series are ignored like any other bad input.
  if (pointIndex < 0 || pointIndex >= count || !std::isfinite(fraction)) return;
  if (fraction != 0 && pointIndex + 1 >= count) return;

  const int i = first + pointIndex;
  double x = xValues[i], y = yValues[i];
  if (fraction != 0) {  // the next point is read only when it is needed
    x += (double(xValues[i + 1]) - xValues[i]) * fraction;
    y += (double(yValues[i + 1]) - yValues[i]) * fraction;
  }
  // On the nearest multiple of 1/127, the resolution of the controller's values.
  x = std::floor(x * 127 + 0.5) / 127;
  y = std::floor(y * 127 + 0.5) / 127;

  const bool wasShown = markerShown[series] != 0;
  if (wasShown && !screenStale && markerX[series] == x && markerY[series] == y) return;
  const wxRect before = MarkerRect(series);
  markerX[series] = x;
  markerY[series] = y;
  markerShown[series] = 1;
  RefreshMarker(before, series);
}

void XYPlot::HideMarker(int series) {
  if (!IsMarkerShown(series)) return;
  const wxRect before = MarkerRect(series);
  markerShown[series] = 0;
  RefreshMarker(before, series);
}

void XYPlot::RefreshMarker(const wxRect& before, int series) {
  // Markers are repainted 80 times a second; when the screen matches the
  // cached image, only the places the marker leaves and enters can change.
  if (screenStale) {
    Refresh(false);
    screenStale = false;
  } else {
    if (!before.IsEmpty()) RefreshRect(before, false);
    const wxRect after = MarkerRect(series);
    if (!after.IsEmpty()) RefreshRect(after, false);
  }
  if (markerBatches > 0) {
    markerPaintPending = true;
  } else {
    native::PaintNow(this);
  }
}

void XYPlot::EndMarkerBatch() {
  if (--markerBatches > 0 || !markerPaintPending) return;
  markerPaintPending = false;
  native::PaintNow(this);
}

void XYPlot::PaintTo(wxDC& dc, const wxRegion& region) const {
  // An empty region would not clip but fail (on Windows); it shows nothing.
  if (region.IsEmpty()) return;
  RenderIfNeeded();
  // The image at device resolution, clipped to the region.
  dc.SetDeviceClippingRegion(region);
  dc.DrawBitmap(*bitmap, 0, 0);
  bool anyMarker = false;
  for (unsigned i = 0; i < seriesCount; ++i) anyMarker = anyMarker || markerShown[i] != 0;
  if (anyMarker) {
    // Clipped like the copy, so that painting part of the window gives there
    // exactly what painting all of it would.
    for (unsigned i = 0; i < seriesCount && i < pens.GetCount(); ++i) {
      if (!markerShown[i]) continue;
      const wxRect r = MarkerRect(static_cast<int>(i));
      dc.DrawBitmap(MarkerSprite(static_cast<int>(i)), r.x, r.y, true);
    }
  }
  dc.DestroyClippingRegion();
}

void XYPlot::SetMarkerShape(int series, hlv::MarkerShape shape) {
  if (series < 0) return;
  if (markerShapes.size() <= static_cast<size_t>(series)) markerShapes.resize(series + 1, hlv::MarkerShape::Circle);
  markerShapes[series] = shape;
}

hlv::MarkerShape XYPlot::MarkerShapeOf(int series) const {
  return static_cast<size_t>(series) < markerShapes.size() ? markerShapes[series] : hlv::MarkerShape::Circle;
}

// Every shape stays within MARKER_RADIUS of the centre.
void XYPlot::DrawMarker(wxDC& dc, const wxPoint& c, hlv::MarkerShape shape) {
  const int r = MARKER_RADIUS;
  switch (shape) {
    case hlv::MarkerShape::Circle:
      dc.DrawCircle(c, r);
      break;
    case hlv::MarkerShape::Square: {
      const int half = r - 1;
      dc.DrawRectangle(c.x - half, c.y - half, 2 * half + 1, 2 * half + 1);
      break;
    }
    case hlv::MarkerShape::Triangle: {
      const wxPoint corners[] = {{c.x, c.y - r}, {c.x + r, c.y + r - 1}, {c.x - r, c.y + r - 1}};
      dc.DrawPolygon(3, corners);
      break;
    }
    case hlv::MarkerShape::Diamond: {
      const wxPoint corners[] = {{c.x, c.y - r}, {c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}};
      dc.DrawPolygon(4, corners);
      break;
    }
  }
}

void XYPlot::OnPaint(wxPaintEvent&) {
  // Buffered where the platform does not already compose every paint off
  // screen and show it in one piece (GTK 3 does).
  wxAutoBufferedPaintDC dc(this);
  PaintTo(dc, GetUpdateRegion());
  if (HasFocus()) {
    // The focus as the other controls show it: a solid ring in the text colour.
    dc.SetPen(wxPen(wxColour(palette.text.r, palette.text.g, palette.text.b), 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(GetClientSize()).Deflate(1));
  }
}

void XYPlot::OnFocusChanged(wxFocusEvent& event) {
  event.Skip();
  Refresh(false);
}

void XYPlot::OnSize(wxSizeEvent&) {
  Relayout();
  HideMarker(0);
  Refresh(false);
  screenStale = false;
}

// The image is drawn again in the new palette (markers too: their sprites
// are kept by ground colour).
bool XYPlot::FollowDesktopStyle() {
  const hlv::PlotPalette now = DesktopPalette();
  if (now == palette) return false;
  palette = now;
  Relayout();
  Refresh(false);
  screenStale = false;
  return true;
}

void XYPlot::OnSysColourChanged(wxSysColourChangedEvent& event) {
  FollowDesktopStyle();
  event.Skip();
}

wxColour XYPlot::SeriesColour(int series) const {
  if (series < 0 || static_cast<size_t>(series) >= pens.GetCount()) return wxNullColour;
  return pens.Item(series)->GetData()->GetColour();
}

// On a screen of another scale the image is drawn again at its resolution.
void XYPlot::OnDpiChanged(wxDPIChangedEvent& event) {
  Relayout();
  Refresh(false);
  screenStale = false;
  event.Skip();
}

void XYPlot::OnMotion(wxMouseEvent& event) {
  XYPlotTrackEvent track(EVT_XYPLOT_TRACK, GetId());
  track.SetEventObject(this);
  float vx = 0, vy = 0;
  if (PixelToValue(event.GetPosition(), vx, vy)) {
    for (unsigned i = 0; i < seriesCount; ++i) {
      // Bisection for the segment whose x values enclose vx; the x values of
      // a series ascend.
      int lo = seriesStart[i];
      int hi = seriesStart[i + 1] - 1;
      while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (xValues[mid] < vx)
          lo = mid;
        else
          hi = mid;
      }
      // A series of fewer than two points has no segment to be between.
      const double width = hi > lo ? double(xValues[hi]) - xValues[lo] : 0;
      track.fractions.Add(width != 0 ? (double(vx) - xValues[lo]) / width : 0.0);
      track.indices.Add(lo);
    }
    track.inside = true;
  }
  GetEventHandler()->ProcessEvent(track);
}

void XYPlot::OnLeaveWindow(wxMouseEvent&) {
  XYPlotTrackEvent track(EVT_XYPLOT_TRACK, GetId());
  track.SetEventObject(this);
  GetEventHandler()->ProcessEvent(track);
}
