// Switches the running program between the desktop's light and dark styles
// the way a GTK desktop does: the dark preference changes and the theme name
// is set again, which tells the program's windows. GTK only.
#pragma once

#include <gtk/gtk.h>

namespace hlvtest {

class DesktopStyle {
 public:
  DesktopStyle() {
    if (!Ok()) return;
    g_object_get(settings, "gtk-theme-name", &theme, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
  }
  // Back to the style the run started with.
  ~DesktopStyle() {
    if (!Ok()) return;
    PreferDark(preferDark != FALSE);
    g_free(theme);
  }
  DesktopStyle(const DesktopStyle&) = delete;
  DesktopStyle& operator=(const DesktopStyle&) = delete;

  // GTK has settings once it has a display.
  bool Ok() const { return settings != nullptr; }
  bool PrefersDark() const { return preferDark != FALSE; }

  void PreferDark(bool dark) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    g_object_set(settings, "gtk-theme-name", theme, nullptr);
  }

 private:
  GtkSettings* settings = gtk_settings_get_default();
  gchar* theme = nullptr;
  gboolean preferDark = FALSE;
};

}  // namespace hlvtest
