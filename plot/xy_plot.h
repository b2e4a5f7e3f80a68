// XYPlot: a self-drawn plot of one or more curves with a circular marker per
// curve. Everything but the markers is cached in one image, rebuilt only when
// curves are added or the size changes, so moving a marker is cheap.
#pragma once

#include <wx/colour.h>
#include <wx/list.h>
#include <wx/pen.h>
#include <wx/window.h>

enum {
  XYPLOT_REFRESH = 0x1,
  XYPLOT_EXTEND_RANGE = 0x2,
  XYPLOT_APPEND = 0x4,
  XYPLOT_LOG_X = 0x100,
  XYPLOT_AUTO_X = 0x200,
  XYPLOT_LOG_Y = 0x10000,
  XYPLOT_AUTO_Y = 0x20000,
};

WX_DECLARE_LIST(wxPen, PenList);

class XYPlot : public wxWindow {
 public:
  XYPlot();
  XYPlot(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
         const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "XYPlot");
  ~XYPlot() override;

  void AddCurve(const float* x, const float* y, int count, int flags, wxColour colour, int penWidth,
                int penStyle);
  void SetXRange(float min, float max);
  void SetYRange(float min, float max);
  void SetGridSteps(float xStep, float yStep);
  void SetMarker(int pointIndex, float fraction, int series);
  void HideMarker(int series);

  // TODO(plot): the rest of the data model and drawing.

 private:
  wxDECLARE_DYNAMIC_CLASS(XYPlot);
  wxDECLARE_EVENT_TABLE();
};
