#include "ui/reading_label_ui.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>

#include "ui/native_widgets_ui.h"

ReadingLabel::ReadingLabel(wxWindow* parent, const wxSize& size, const wxString& name)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE, name) {
  // Only the text is drawn; the parent's background shows around it.
  SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  lineHeight = GetCharHeight();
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

bool ReadingLabel::SetFont(const wxFont& font) {
  if (!wxWindow::SetFont(font)) return false;
  lineHeight = GetCharHeight();
  stamps.Clear();
  Refresh(false);
  return true;
}

wxSize ReadingLabel::DoGetBestSize() const { return wxSize(GetTextExtent(text).x, GetCharHeight()); }

void ReadingLabel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // Measuring the text would cost more than drawing it: the window is made
  // wide enough for its sensor's widest reading, and the font is the
  // window's own, so the line is as high as any.
  const int top = (GetClientSize().y - lineHeight) / 2;
  // Where the toolkit draws through a graphics context, straight to it: the
  // device context's text measures the text first, for its bounding box.
  if (wxGraphicsContext* gc = dc.GetGraphicsContext()) {
    if (stamps.Draw(*gc, text, GetFont(), GetForegroundColour(), wxPoint(0, top), GetClientSize())) return;
    gc->SetFont(GetFont(), GetForegroundColour());
    gc->DrawText(text, 0, top);
    return;
  }
  dc.SetFont(GetFont());
  dc.SetTextForeground(GetForegroundColour());
  dc.DrawText(text, 0, top);
}
