#include "ui/text_stamps_ui.h"

#include <vector>

#include <wx/graphics.h>

#ifdef __WXGTK__
#include <cairo.h>
#endif

#ifdef __WXGTK__

namespace {

struct Stamp {
  wxString text;
  wxFont font;
  wxPoint at;
  wxSize size;
  double scaleX = 1, scaleY = 1;
  cairo_device_t* device = nullptr;
  cairo_surface_t* coverage = nullptr;
};

// Text whose edges are antialiased per colour channel mixes with the ground
// under each glyph, which a coverage image cannot hold.
bool AntialiasedPerChannel(cairo_surface_t* target) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_surface_get_font_options(target, options);
  const bool perChannel = cairo_font_options_get_antialias(options) == CAIRO_ANTIALIAS_SUBPIXEL;
  cairo_font_options_destroy(options);
  return perChannel;
}

}  // namespace

struct TextStamps::Kept {
  size_t capacity;
  std::vector<Stamp> stamps;
  size_t oldest = 0;

  ~Kept() { Clear(); }
  void Clear() {
    for (Stamp& s : stamps) cairo_surface_destroy(s.coverage);
    stamps.clear();
    oldest = 0;
  }
};

TextStamps::TextStamps(size_t capacity) : kept(std::make_unique<Kept>()) { kept->capacity = capacity; }

TextStamps::~TextStamps() = default;

void TextStamps::Clear() { kept->Clear(); }

bool TextStamps::Draw(wxGraphicsContext& gc, const wxString& text, const wxFont& font, const wxColour& colour,
                      const wxPoint& at, const wxSize& size) {
  auto* cr = static_cast<cairo_t*>(gc.GetNativeContext());
  if (!cr || kept->capacity == 0 || text.empty() || size.x <= 0 || size.y <= 0) return false;
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (!target || AntialiasedPerChannel(target)) return false;
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  cairo_device_t* device = cairo_surface_get_device(target);

  const Stamp* found = nullptr;
  for (const Stamp& s : kept->stamps) {
    if (s.text == text && s.at == at && s.size == size && s.scaleX == scaleX && s.scaleY == scaleY && s.device == device &&
        s.font == font) {
      found = &s;
      break;
    }
  }
  if (!found) {
    // Made like the target, so that the glyphs are rendered with its font
    // options and resolution, and kept where the target's pixels are (on an
    // X server, in the server).
    cairo_surface_t* coverage = cairo_surface_create_similar(target, CAIRO_CONTENT_ALPHA, size.x, size.y);
    if (cairo_surface_status(coverage) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(coverage);
      return false;
    }
    cairo_t* drawing = cairo_create(coverage);
    // The toolkit's own text drawing, so that the glyphs are laid out and
    // placed exactly as it places them.
    if (wxGraphicsContext* onCoverage = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(drawing)) {
      onCoverage->SetFont(font, *wxBLACK);
      onCoverage->DrawText(text, at.x, at.y);
      delete onCoverage;
    }
    cairo_destroy(drawing);
    cairo_surface_flush(coverage);
    Stamp stamp{text, font, at, size, scaleX, scaleY, device, coverage};
    if (kept->stamps.size() < kept->capacity) {
      kept->stamps.push_back(std::move(stamp));
      found = &kept->stamps.back();
    } else {
      Stamp& replaced = kept->stamps[kept->oldest];
      cairo_surface_destroy(replaced.coverage);
      replaced = std::move(stamp);
      found = &replaced;
      kept->oldest = (kept->oldest + 1) % kept->capacity;
    }
  }
  cairo_save(cr);
  cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                        colour.Alpha() / 255.0);
  cairo_mask_surface(cr, found->coverage, 0, 0);
  cairo_restore(cr);
  return true;
}

#else

struct TextStamps::Kept {};

TextStamps::TextStamps(size_t) {}

TextStamps::~TextStamps() = default;

void TextStamps::Clear() {}

bool TextStamps::Draw(wxGraphicsContext&, const wxString&, const wxFont&, const wxColour&, const wxPoint&,
                      const wxSize&) {
  return false;
}

#endif
