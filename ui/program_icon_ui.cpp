/*
 * Builds the program's icon bundle, from the executable's resources on Windows and elsewhere from
 * embedded PNG pictures, leaving out those that fail to decode.
 */
#include "ui/program_icon_ui.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>

#include "program_icon_data.h"

wxIconBundle ProgramIcons() {
#ifdef __WXMSW__
  // Windows takes the icon from the executable's resources, every size of it.
  return wxIconBundle("HLV", nullptr);
#else
  // Registered only if absent; wxImage then owns the handler.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxIconBundle icons;
  for (const EmbeddedFile& picture : programIconPictures) {
    wxBitmap bitmap = wxBitmap::NewFromPNGData(picture.data, picture.size);
    if (bitmap.IsOk()) {
      wxIcon icon;
      icon.CopyFromBitmap(bitmap);
      icons.AddIcon(icon);
    }
  }
  return icons;
#endif
}
