// Placeholder until the real plot lands.
#include "plot/xy_plot.h"

#include <wx/listimpl.cpp>
WX_DEFINE_LIST(PenList);

wxIMPLEMENT_DYNAMIC_CLASS(XYPlot, wxWindow);
wxBEGIN_EVENT_TABLE(XYPlot, wxWindow)
wxEND_EVENT_TABLE()

XYPlot::XYPlot() {}
XYPlot::XYPlot(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxString& name)
    : wxWindow(parent, id, pos, size, style, name) {
  SetMinSize(wxSize(450, 450));
}
XYPlot::~XYPlot() {}
void XYPlot::AddCurve(const float*, const float*, int, int, wxColour, int, int) {}
void XYPlot::SetXRange(float, float) {}
void XYPlot::SetYRange(float, float) {}
void XYPlot::SetGridSteps(float, float) {}
void XYPlot::SetMarker(int, float, int) {}
void XYPlot::HideMarker(int) {}
