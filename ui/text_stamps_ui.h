// Lines of text drawn once into an image of their coverage and afterwards
// stamped in the text's colour. Laying a text out and shaping it costs far
// more than copying it, and a live reading shows the same few texts again and
// again, twenty times a second. Where the platform's drawing cannot keep such
// an image (no cairo, or text antialiased per colour channel, which depends
// on the ground under it), Draw says so and the caller draws the text itself.
#pragma once

#include <memory>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxGraphicsContext;

class TextStamps {
 public:
  // Keeps at most `capacity` texts; a new one then takes the oldest one's place.
  explicit TextStamps(size_t capacity);
  ~TextStamps();
  TextStamps(const TextStamps&) = delete;
  TextStamps& operator=(const TextStamps&) = delete;

  // Draws `text` in `font` and `colour` with its top left corner at `at`, as
  // gc.DrawText would, clipped to the rectangle from (0, 0) of `size`; false
  // when it drew nothing.
  bool Draw(wxGraphicsContext& gc, const wxString& text, const wxFont& font, const wxColour& colour,
            const wxPoint& at, const wxSize& size);
  // Forgets every kept text (a new font or size makes them useless).
  void Clear();

 private:
  struct Kept;
  std::unique_ptr<Kept> kept;
};
