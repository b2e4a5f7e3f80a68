// The GTK and ATK calls are looked up at run time in the libraries that
// wxWidgets itself loaded, so building needs no GTK headers and a missing
// call only costs the feature.
#include "ui/native_widgets_ui.h"

#include <wx/notebook.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace native {

#ifdef __WXGTK__
namespace {

// Searches the libraries already loaded into the process and gives null when none has `name`. The
// cast checks nothing, so `Function` has to match the C signature exactly.
template <typename Function>
Function Lookup(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// Each pointer is filled when the object is built and stays null if its call is missing. Functions
// using them test every pointer they need before the first call.
struct Calls {
  void* (*widgetAccessible)(void*) = Lookup<void* (*)(void*)>("gtk_widget_get_accessible");
  void (*setName)(void*, const char*) = Lookup<void (*)(void*, const char*)>("atk_object_set_name");
  void (*setDescription)(void*, const char*) = Lookup<void (*)(void*, const char*)>("atk_object_set_description");
  int (*roleForName)(const char*) = Lookup<int (*)(const char*)>("atk_role_for_name");
  void (*setRole)(void*, int) = Lookup<void (*)(void*, int)>("atk_object_set_role");
  unsigned long (*atkObjectType)() = Lookup<unsigned long (*)()>("atk_object_get_type");
  unsigned (*signalLookup)(const char*, unsigned long) = Lookup<unsigned (*)(const char*, unsigned long)>("g_signal_lookup");
  void (*signalEmitByName)(void*, const char*, ...) = Lookup<void (*)(void*, const char*, ...)>("g_signal_emit_by_name");
  void (*setScrollable)(void*, int) = Lookup<void (*)(void*, int)>("gtk_notebook_set_scrollable");
  void (*preferredWidth)(void*, int*, int*) = Lookup<void (*)(void*, int*, int*)>("gtk_widget_get_preferred_width");
  void* (*cssProviderNew)() = Lookup<void* (*)()>("gtk_css_provider_new");
  int (*cssLoad)(void*, const char*, long, void**) =
      Lookup<int (*)(void*, const char*, long, void**)>("gtk_css_provider_load_from_data");
  void* (*defaultScreen)() = Lookup<void* (*)()>("gdk_screen_get_default");
  void (*addScreenProvider)(void*, void*, unsigned) =
      Lookup<void (*)(void*, void*, unsigned)>("gtk_style_context_add_provider_for_screen");
  void* (*comboModel)(void*) = Lookup<void* (*)(void*)>("gtk_combo_box_get_model");
  unsigned long (*listStoreType)() = Lookup<unsigned long (*)()>("gtk_list_store_get_type");
  int (*isA)(void*, unsigned long) = Lookup<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
  void (*insertWithValues)(void*, void*, int, ...) =
      Lookup<void (*)(void*, void*, int, ...)>("gtk_list_store_insert_with_values");
};

// The lookups run once, on first use, and their results hold for the rest of the run.
const Calls& Gtk() {
  static const Calls calls;
  return calls;
}

// Null also covers a window whose native widget does not exist yet. The widget keeps ownership of
// the returned object, so callers must not release it.
void* Accessible(wxWindow* window) {
  if (!window || !window->GetHandle() || !Gtk().widgetAccessible) return nullptr;
  return Gtk().widgetAccessible(window->GetHandle());
}

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
  // The temporary UTF-8 buffer lives until the end of this statement, long enough for the call.
  if (void* accessible = Accessible(window); accessible && Gtk().setName) Gtk().setName(accessible, name.utf8_str());
}

void SetAccessibleDescription(wxWindow* window, const wxString& description) {
  if (void* accessible = Accessible(window); accessible && Gtk().setDescription)
    Gtk().setDescription(accessible, description.utf8_str());
}

void SetAccessibleRole(wxWindow* window, const char* role) {
  void* accessible = Accessible(window);
  if (!accessible || !Gtk().roleForName || !Gtk().setRole) return;
  const int value = Gtk().roleForName(role);
  // An unknown role name leaves the widget's present role alone.
  if (value != 0) Gtk().setRole(accessible, value);  // 0 is "invalid"
}

void Announce(wxWindow* window, const wxString& text) {
  void* accessible = Accessible(window);
  const Calls& gtk = Gtk();
  if (!accessible || !gtk.signalLookup || !gtk.atkObjectType || !gtk.signalEmitByName) return;
  // ATK 2.46 and later; older ones have no announcements.
  if (gtk.signalLookup("announcement", gtk.atkObjectType()) == 0) return;
  // A variadic call does not convert the buffer object by itself, so the cast to a plain pointer
  // is required.
  gtk.signalEmitByName(accessible, "announcement", static_cast<const char*>(text.utf8_str()));
}

void ShowFocusClearly() {
  // Set only after the rules are installed: a call made before there is a screen can be repeated
  // later, while calls after success add no second provider.
  static bool done = false;
  const Calls& gtk = Gtk();
  if (done || !gtk.cssProviderNew || !gtk.cssLoad || !gtk.defaultScreen || !gtk.addScreenProvider) return;
  void* screen = gtk.defaultScreen();
  if (!screen) return;
  // The ring is only drawn where the toolkit draws focus, so these rules
  // change nothing on controls without it.
  static const char css[] =
      "scale trough, button, notebook tab {"
      " outline-color: currentColor; outline-style: solid; outline-width: 2px; }";
  void* provider = gtk.cssProviderNew();
  // The length -1 tells GTK that the text ends at its null character.
  if (!provider || !gtk.cssLoad(provider, css, -1, nullptr)) return;
  // 600 ranks above the theme's 200, so these rules win over it, and below the user's own style
  // sheet at 800.
  const unsigned applicationPriority = 600;  // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION
  gtk.addScreenProvider(screen, provider, applicationPriority);
  done = true;
}

int ShowAllTabs(wxNotebook* notebook) {
  const Calls& gtk = Gtk();
  if (!notebook || !notebook->GetHandle() || !gtk.setScrollable || !gtk.preferredWidth) return 0;
  // Must come before measuring: a scrollable notebook asks for less width than all its tabs take,
  // so the minimum would be too small.
  gtk.setScrollable(notebook->GetHandle(), 0);
  int minimum = 0, natural = 0;
  gtk.preferredWidth(notebook->GetHandle(), &minimum, &natural);
  return minimum;
}

// Every check comes before the insertion, so false means the list is unchanged and the caller can
// insert the entry another way without doubling it.
bool InsertComboEntry(wxWindow* combo, unsigned position, int textColumn, const wxString& text) {
  const Calls& gtk = Gtk();
  if (!combo || !combo->GetHandle() || !gtk.comboModel || !gtk.listStoreType || !gtk.isA || !gtk.insertWithValues)
    return false;
  void* model = gtk.comboModel(combo->GetHandle());
  // The insertion only works on a list store, and a combo box may have another kind of model.
  if (!model || !gtk.isA(model, gtk.listStoreType())) return false;
  // Column and value pairs follow the position, and -1 ends them. Position 2 with column 0 makes a
  // row at index 2 whose column 0 already holds the text. The null means the new row's iterator is
  // not wanted.
  gtk.insertWithValues(model, nullptr, static_cast<int>(position), textColumn,
                       static_cast<const char*>(text.utf8_str()), -1);
  return true;
}

#else

// Without GTK the same functions exist, so callers need no platform checks; 0 and false report
// that nothing was done.
void SetAccessibleName(wxWindow*, const wxString&) {}
void SetAccessibleDescription(wxWindow*, const wxString&) {}
void SetAccessibleRole(wxWindow*, const char*) {}
void Announce(wxWindow*, const wxString&) {}
void ShowFocusClearly() {}
int ShowAllTabs(wxNotebook*) { return 0; }
bool InsertComboEntry(wxWindow*, unsigned, int, const wxString&) { return false; }

#endif

}  // namespace native
