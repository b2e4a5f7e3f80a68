// GTK and ATK, called directly through their headers: the toolkit draws
// with GTK 3, and the program links the same libraries.
#include "ui/native_widgets_ui.h"

#include <wx/notebook.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <atk/atk.h>
#include <gtk/gtk.h>
#endif

namespace native {

#ifdef __WXGTK__
namespace {

// The toolkit's handle of a window is its GTK widget.
GtkWidget* Widget(wxWindow* window) { return window ? window->GetHandle() : nullptr; }

AtkObject* Accessible(wxWindow* window) {
  GtkWidget* widget = Widget(window);
  return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
  if (AtkObject* accessible = Accessible(window)) atk_object_set_name(accessible, name.utf8_str());
}

void SetAccessibleDescription(wxWindow* window, const wxString& description) {
  if (AtkObject* accessible = Accessible(window)) atk_object_set_description(accessible, description.utf8_str());
}

void SetAccessibleRole(wxWindow* window, const char* role) {
  AtkObject* accessible = Accessible(window);
  if (!accessible) return;
  const AtkRole value = atk_role_for_name(role);
  if (value != ATK_ROLE_INVALID) atk_object_set_role(accessible, value);
}

void Announce(wxWindow* window, const wxString& text) {
  AtkObject* accessible = Accessible(window);
  if (!accessible) return;
  // The signal came with ATK 2.46; an older ATK at run time has none.
  if (g_signal_lookup("announcement", ATK_TYPE_OBJECT) == 0) return;
  g_signal_emit_by_name(accessible, "announcement", static_cast<const char*>(text.utf8_str()));
}

void ShowFocusClearly() {
  static bool done = false;
  if (done) return;
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return;
  // The ring is only drawn where the toolkit draws focus, so these rules
  // change nothing on controls without it.
  static const char css[] =
      "scale trough, button, notebook tab {"
      " outline-color: currentColor; outline-style: solid; outline-width: 2px; }";
  GtkCssProvider* provider = gtk_css_provider_new();
  if (gtk_css_provider_load_from_data(provider, css, -1, nullptr)) {
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    done = true;
  }
  g_object_unref(provider);  // the screen keeps its own reference
}

int ShowAllTabs(wxNotebook* notebook) {
  GtkWidget* widget = Widget(notebook);
  if (!widget || !GTK_IS_NOTEBOOK(widget)) return 0;
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(widget), FALSE);
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_width(widget, &minimum, &natural);
  return minimum;
}

bool InsertComboEntry(wxWindow* combo, unsigned position, int textColumn, const wxString& text) {
  GtkWidget* widget = Widget(combo);
  if (!widget || !GTK_IS_COMBO_BOX(widget)) return false;
  // The toolkit keeps a combo's entries in a list store; any other model is
  // left to the toolkit's own insertion.
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(widget));
  if (!model || !GTK_IS_LIST_STORE(model)) return false;
  gtk_list_store_insert_with_values(GTK_LIST_STORE(model), nullptr, static_cast<int>(position), textColumn,
                                    static_cast<const char*>(text.utf8_str()), -1);
  return true;
}

#else

void SetAccessibleName(wxWindow*, const wxString&) {}
void SetAccessibleDescription(wxWindow*, const wxString&) {}
void SetAccessibleRole(wxWindow*, const char*) {}
void Announce(wxWindow*, const wxString&) {}
void ShowFocusClearly() {}
int ShowAllTabs(wxNotebook*) { return 0; }
bool InsertComboEntry(wxWindow*, unsigned, int, const wxString&) { return false; }

#endif

}  // namespace native
