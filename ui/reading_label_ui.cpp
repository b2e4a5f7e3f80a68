#include "ui/reading_label_ui.h"

#include <wx/control.h>
#include <wx/dcclient.h>

#include "ui/native_widgets_ui.h"

ReadingLabel::ReadingLabel(wxWindow* parent, const wxSize& size, const wxString& name)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE, name) {
  // Only the text is drawn; the parent's background shows around it.
  SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  native::SetAccessibleRole(this, "label");
  Bind(wxEVT_PAINT, &ReadingLabel::OnPaint, this);
}

void ReadingLabel::SetLabel(const wxString& label) {
  if (label == text) return;
  text = label;
  Refresh(false);
}

bool ReadingLabel::SetForegroundColour(const wxColour& colour) {
  // The colour is only this window's own drawing colour: the toolkit's
  // version would restyle the native widget as well.
  if (!wxWindowBase::SetForegroundColour(colour)) return false;
  Refresh(false);
  return true;
}

wxSize ReadingLabel::DoGetBestSize() const { return wxSize(GetTextExtent(text).x, GetCharHeight()); }

void ReadingLabel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetFont(GetFont());
  dc.SetTextForeground(GetForegroundColour());
  const wxSize area = GetClientSize();
  const wxString shown = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, area.x);
  const wxSize extent = dc.GetTextExtent(shown);
  dc.DrawText(shown, 0, (area.y - extent.y) / 2);
}
