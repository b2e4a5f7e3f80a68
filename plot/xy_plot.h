// XYPlot: a self-drawn plot of one or more curves with a circular marker per
// curve. Everything but the markers is cached in one image, so moving a marker
// is cheap. Adding curves or a size change only marks the image out of date;
// it is drawn once, when it is next shown or read, however many curves came.
#pragma once

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dynarray.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/list.h>
#include <wx/pen.h>
#include <wx/region.h>
#include <wx/window.h>

#include "plot/palette.h"

class wxDC;

enum {
  XYPLOT_REFRESH = 0x1,       // invalidate the window after the update
  XYPLOT_EXTEND_RANGE = 0x2,  // automatic ranging may only widen the range
  XYPLOT_APPEND = 0x4,        // add a series instead of replacing all of them
  XYPLOT_LOG_X = 0x100,
  XYPLOT_AUTO_X = 0x200,
  XYPLOT_LOG_Y = 0x10000,  // the y flags are the x flags shifted by 8 bits
  XYPLOT_AUTO_Y = 0x20000,
};

// Pens of the series, by series index. The pens belong to the toolkit's
// global pen list; this list only points at them.
WX_DECLARE_LIST(wxPen, PenList);

// Sent while the mouse moves over the plot and once when it leaves it. For
// every series it names the segment under the mouse's x position: the storage
// index of its left point and where the mouse lies between its two points.
class XYPlotTrackEvent : public wxNotifyEvent {
 public:
  XYPlotTrackEvent(wxEventType type = wxEVT_NULL, int id = 0);
  XYPlotTrackEvent(const XYPlotTrackEvent& other);
  ~XYPlotTrackEvent() override;
  wxEvent* Clone() const override;

  const wxArrayDouble& GetFractions() const { return fractions; }
  const wxArrayInt& GetIndices() const { return indices; }
  bool IsInside() const { return inside; }

 private:
  friend class XYPlot;

  wxArrayDouble fractions;  // 0 at the segment's left point, 1 at its right one
  wxArrayInt indices;       // counted in the plot's concatenated point storage
  bool inside = false;      // false in the margins and after leaving

  wxDECLARE_DYNAMIC_CLASS(XYPlotTrackEvent);
};

wxDECLARE_EVENT(EVT_XYPLOT_TRACK, XYPlotTrackEvent);

class XYPlot : public wxWindow {
 public:
  static constexpr int MARKER_RADIUS = 6;

  XYPlot();
  XYPlot(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
         const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "XYPlot");
  ~XYPlot() override;

  // Second half of two-step construction after the default constructor.
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "XYPlot");

  // The plot answers no keys, but Tab stops there: a screen reader then
  // reads what the owner gives as its accessible name and description.
  bool AcceptsFocus() const override { return true; }

  void AddCurve(const float* x, const float* y, int count, int flags, wxColour colour, int penWidth,
                int penStyle);
  // Both ignore an empty or inverted range, non-finite bounds, and a minimum
  // of 0 or less on a logarithmic axis. Neither redraws.
  void SetXRange(float min, float max);
  void SetYRange(float min, float max);
  // A step of 0 or less lets the plot choose. No redraw.
  void SetGridSteps(float xStep, float yStep);
  // The numbers at the grid lines and the ends of each axis show the data
  // value times these (1 and 1 unless set), so that data kept on 0..1 can be
  // read on the scale a person thinks in. Non-finite or zero scales are
  // ignored. No redraw.
  void SetTickLabelScale(float xScale, float yScale);
  void SetMarker(int pointIndex, float fraction, int series);
  void HideMarker(int series);
  // The marker's shape for `series` (a circle unless set), so that curves
  // differ by more than colour.
  void SetMarkerShape(int series, hlv::MarkerShape shape);
  // The colours for the desktop's appearance, light or dark, as the plot
  // draws with them; callers take their curve colours from here.
  const hlv::PlotPalette& GetPalette() const { return palette; }
  // Takes the desktop's current palette; true when it changed (the curves
  // keep their colours until they are added again).
  bool FollowDesktopStyle();
  // The colour series `series` is drawn in (invalid when there is none).
  wxColour SeriesColour(int series) const;

  // While one of these lives, SetMarker and HideMarker only mark what they
  // change; the last one to end paints all of it in one go. For callers that
  // move several markers at once, as every poll of the controller does.
  class MarkerBatch {
   public:
    explicit MarkerBatch(XYPlot& plot) : plot(plot) { ++plot.markerBatches; }
    ~MarkerBatch() { plot.EndMarkerBatch(); }
    MarkerBatch(const MarkerBatch&) = delete;
    MarkerBatch& operator=(const MarkerBatch&) = delete;

   private:
    XYPlot& plot;
  };

  // --- Drawing internals, public so that tests and benchmarks can drive and
  // inspect them without a window manager. ---

  // Rebuilds the cached image for the current client size, now.
  void RenderBitmap();
  // Draws what the cached image holds (everything but the markers) for the
  // current client size onto `dc`, from its origin, with `scale` device
  // pixels per window pixel: the cached image, a printout or a picture file
  // all come from here.
  void Draw(wxDC& dc, int scale) const;
  // Draws the cached image if curves or a size change asked for it since it
  // was last drawn. Painting and GetCachedBitmap do this first.
  void RenderIfNeeded() const;
  // Grid spacing in data units for `range` spread over `pixelSpan` pixels, at
  // least `minSpacing` pixels apart: a multiple of `preferred` when that is
  // positive, else 1, 2 or 5 times a power of ten.
  static float GridStep(float range, float preferred, int pixelSpan, int minSpacing);
  // Data to pixel; false when a value cannot be shown on a logarithmic axis
  // (or is not a number). Values outside the range still convert.
  bool ValueToPixel(float x, float y, wxPoint& pixel) const;
  // Pixel to data; true when the pixel is inside the plot area, frame included.
  bool PixelToValue(const wxPoint& pixel, float& x, float& y) const;
  // What a paint of `region` puts on the screen: the cached image there and
  // the shown markers over it, clipped to the region.
  void PaintTo(wxDC& dc, const wxRegion& region) const;
  // Where marker `series` covers the window, antialiasing included; empty
  // while it is hidden or its series does not exist.
  wxRect MarkerRect(int series) const;

  // Device pixels per window pixel of the cached image.
  int GetImageScale() const { return imageScale; }
  const wxBitmap& GetCachedBitmap() const {
    RenderIfNeeded();
    return *bitmap;
  }
  wxRect GetPlotArea() const { return wxRect(marginX, marginY, plotWidth, plotHeight); }
  // A number drawn at an axis, where it was drawn in window pixels.
  struct TickLabel {
    wxString text;
    wxRect box;
    bool xAxis;  // under the plot area; else left of it
  };
  // The numbers the cached image shows, x axis first, each axis from its
  // lower end up.
  const std::vector<TickLabel>& GetTickLabels() const {
    RenderIfNeeded();
    return tickLabels;
  }
  wxSize GetTextSize() const { return wxSize(textWidth, textHeight); }
  unsigned GetSeriesCount() const { return seriesCount; }
  int GetSeriesStart(unsigned series) const { return seriesStart[series]; }
  bool IsMarkerShown(int series) const;
  double GetMarkerX(int series) const { return markerX[series]; }
  double GetMarkerY(int series) const { return markerY[series]; }
  float GetXMin() const { return xMin; }
  float GetXMax() const { return xMax; }
  float GetYMin() const { return yMin; }
  float GetYMax() const { return yMax; }

 private:
  void Init();
  void AutoRangeX(bool extend);
  void AutoRangeY(bool extend);
  // The range of one axis from the data of all series (see AutoRangeX).
  void AutoRange(const float* values, bool logarithmic, float gridStep, int pixelSpan, int minSpacing, bool extend,
                 float& rangeMin, float& rangeMax);
  // Takes the client size and the margins and plot size that follow from it,
  // and marks the image to be drawn at that size.
  void Relayout();
  void DrawImage() const;
  // A grid line's place along its axis in device pixels from the plot
  // area's low end, and the data value there.
  struct Tick {
    int pixel;
    double value;
  };
  // Draws the grid; `xTicks` and `yTicks` get the lines to be numbered.
  void DrawGrid(wxDC& dc, const hlv::PlotPalette& palette, int scale, std::vector<Tick>& xTicks,
                std::vector<Tick>& yTicks, double& xStep, double& yStep) const;
  void DrawTickLabels(wxDC& dc, int scale, const std::vector<Tick>& ticks, double step, bool xAxis) const;
  // The extent of a number in the image's font at `scale`, measured once.
  wxSize TickExtent(wxDC& dc, const wxString& text, int scale) const;
  bool MapToPixel(float x, float y, int scale, wxPoint& pixel) const;
  hlv::MarkerShape MarkerShapeOf(int series) const;
  static void DrawMarker(wxDC& dc, const wxPoint& centre, hlv::MarkerShape shape);
  const wxBitmap& MarkerSprite(int series) const;
  wxPoint MarkerCentre(int series) const;
  // Repaints after marker `series` changed from covering `before`.
  void RefreshMarker(const wxRect& before, int series);
  void EndMarkerBatch();

  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeaveWindow(wxMouseEvent& event);
  void OnFocusChanged(wxFocusEvent& event);
  void OnSysColourChanged(wxSysColourChangedEvent& event);
  void OnDpiChanged(wxDPIChangedEvent& event);

  float xMin, xMax;
  float yMin, yMax;
  float xGridStep = 0, yGridStep = 0;
  wxArrayDouble markerX, markerY;
  wxArrayShort markerShown;
  std::unique_ptr<float[]> xValues, yValues;
  int valueCapacity = 0;
  std::vector<int> seriesStart;  // seriesCount + 1 entries
  unsigned seriesCount = 0;
  // The image and its scratch points are a cache, drawn on demand by readers.
  mutable int pointCapacity = 0;
  mutable std::unique_ptr<wxPoint[]> points;
  PenList pens;
  wxFont font;
  mutable std::unique_ptr<wxBitmap> bitmap;
  bool logX = false, logY = false;
  int plotWidth = 0, plotHeight = 0;
  int textWidth = 0, textHeight = 0;
  int clientWidth = 0, clientHeight = 0;
  int marginX = 0, marginY = 0;          // left and top: the plot area's corner
  float xTickScale = 1, yTickScale = 1;
  mutable std::vector<TickLabel> tickLabels;  // as last drawn
  struct MeasuredText {
    wxString text;
    int scale;
    wxSize extent;
  };
  mutable std::vector<MeasuredText> tickExtents;
  wxSize zeroesExtent;  // of "0000" in `font`; the font never changes

  // An image asked for but not drawn yet, with the size and title it was
  // asked for with. Whatever else it shows (curves, ranges, grid steps) is
  // drawn before it can change.
  mutable bool imagePending = false;
  wxSize imageSize;
  int imageScale = 1;  // device pixels per window pixel of the image
  std::vector<hlv::MarkerShape> markerShapes;
  hlv::PlotPalette palette;
  // Markers as drawn, by what they look like.
  struct Sprite {
    hlv::MarkerShape shape;
    int scale;
    wxColour colour;
    int width;
    wxPenStyle style;
    wxColour ground;
    wxBitmap bitmap;
  };
  mutable std::vector<Sprite> sprites;
  wxString imageTitle;

  // True while the screen may still show an older image or an older
  // data-to-pixel mapping than a full repaint would. Marker moves may then not
  // repaint just the marker's surroundings.
  bool screenStale = true;

  int markerBatches = 0;            // MarkerBatch objects alive
  bool markerPaintPending = false;  // a batch changed a marker

  wxDECLARE_DYNAMIC_CLASS(XYPlot);
  wxDECLARE_EVENT_TABLE();
};
