// Switches the running program between the desktop's light and dark styles
// the way a GTK desktop does: the dark preference changes and the theme name
// is set again, which tells the program's windows. GTK's settings object is
// reached by name: GTK is loaded through the toolkit, and its development
// headers are no dependency of the project. GTK only.
#pragma once

#include <dlfcn.h>

namespace hlvtest {

class DesktopStyle {
 public:
  DesktopStyle() {
    if (!Ok()) return;
    settings = getDefault();
    get(settings, "gtk-theme-name", &theme, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
  }
  // Back to the style the run started with.
  ~DesktopStyle() {
    if (!Ok()) return;
    PreferDark(preferDark != 0);
    free(theme);
  }
  DesktopStyle(const DesktopStyle&) = delete;
  DesktopStyle& operator=(const DesktopStyle&) = delete;

  bool Ok() const { return getDefault && set && get && free; }
  bool PrefersDark() const { return preferDark != 0; }

  void PreferDark(bool dark) {
    set(settings, "gtk-application-prefer-dark-theme", dark ? 1 : 0, nullptr);
    set(settings, "gtk-theme-name", theme, nullptr);
  }

 private:
  using GetDefault = void* (*)();
  using Property = void (*)(void*, const char*, ...);
  GetDefault getDefault = reinterpret_cast<GetDefault>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
  Property set = reinterpret_cast<Property>(dlsym(RTLD_DEFAULT, "g_object_set"));
  Property get = reinterpret_cast<Property>(dlsym(RTLD_DEFAULT, "g_object_get"));
  void (*free)(void*) = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "g_free"));
  void* settings = nullptr;
  char* theme = nullptr;
  int preferDark = 0;  // a gboolean
};

}  // namespace hlvtest
