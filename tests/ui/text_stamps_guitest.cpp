// A live reading is drawn from an image of its text kept from an earlier
// paint: it must look exactly as the toolkit draws that text, in the colour
// asked for now, and a new text must never show an image kept for another.
#include <memory>

#include <gtest/gtest.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "ui/text_stamps_ui.h"

namespace {

#ifdef __WXGTK__

int Differences(const wxImage& a, const wxImage& b) {
  int count = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      count += a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
               a.GetBlue(x, y) != b.GetBlue(x, y);
  return count;
}

TEST(TextStampsTest, AKeptTextLooksAsTheToolkitDrawsIt) {
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const wxSize size(170, 26);
  const wxPoint at(0, 4);
  const wxColour green(0, 140, 0), blue(0, 0, 230);
  // Room for two: the third text takes the oldest one's place.
  TextStamps stamps(2);
  auto draw = [&](const wxString& text, const wxColour& colour, bool stamped) {
    wxImage image(size);
    image.SetRGB(wxRect(size), 250, 248, 240);
    {
      std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
      if (stamped) {
        EXPECT_TRUE(stamps.Draw(*gc, text, font, colour, at, size));
      } else {
        gc->SetFont(font, colour);
        gc->DrawText(text, at.x, at.y);
      }
    }
    return image;
  };
  const wxString first = wxString::FromUTF8("Bite 64 \u2192 80");
  const wxString sameWidth = wxString::FromUTF8("Bite 46 \u2192 08");
  const wxString other = wxString::FromUTF8("Nod 1 \u2192 2");
  // The texts differ where they are drawn, so that a stale image shows.
  ASSERT_GT(Differences(draw(first, green, false), draw(sameWidth, green, false)), 0);

  struct Case {
    const wxString& text;
    wxColour colour;
    const char* what;
  };
  const Case cases[] = {
      {first, green, "drawn and kept"},
      {sameWidth, green, "another text of the same width"},
      {first, green, "the kept one again"},
      {first, blue, "the kept one in another colour"},
      {other, green, "a third text, in the oldest one's place"},
      {sameWidth, green, "the one still kept"},
      {first, green, "the one given up, drawn again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Differences(draw(c.text, c.colour, true), draw(c.text, c.colour, false)), 0);
  }
}

#endif

}  // namespace
