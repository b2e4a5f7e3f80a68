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

namespace {

// The entry of a combo box with one: the part that takes the focus.
GtkWidget* ComboEntry(GtkWidget* widget) {
  if (!widget || !GTK_IS_COMBO_BOX(widget) || !gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget))) return nullptr;
  return gtk_bin_get_child(GTK_BIN(widget));
}

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
  if (AtkObject* accessible = Accessible(window)) atk_object_set_name(accessible, name.utf8_str());
  // A combo's entry, and the text of a multi-line text control (inside its
  // scrolled window), are what a screen reader meets when the control has
  // the focus: it speaks the control's name there too.
  GtkWidget* widget = Widget(window);
  GtkWidget* inner = ComboEntry(widget);
  if (!inner && widget && GTK_IS_SCROLLED_WINDOW(widget)) inner = gtk_bin_get_child(GTK_BIN(widget));
  if (inner) atk_object_set_name(gtk_widget_get_accessible(inner), name.utf8_str());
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

wxString AccessibleName(wxWindow* window) {
  AtkObject* accessible = Accessible(window);
  const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
  return name ? wxString::FromUTF8(name) : wxString();
}

wxString AccessibleDescription(wxWindow* window) {
  AtkObject* accessible = Accessible(window);
  const char* description = accessible ? atk_object_get_description(accessible) : nullptr;
  return description ? wxString::FromUTF8(description) : wxString();
}

namespace {

struct VisibilityWatch {
  std::function<void(bool)> changed;
  bool unmapped = false;
  bool obscured = false;
  bool hidden = false;

  void Update() {
    const bool now = unmapped || obscured;
    if (now == hidden) return;
    hidden = now;
    changed(hidden);
  }
};

gboolean OnMapEvent(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* watch = static_cast<VisibilityWatch*>(data);
  watch->unmapped = event->type == GDK_UNMAP;
  // A window mapped again reports its visibility anew.
  if (watch->unmapped) watch->obscured = false;
  watch->Update();
  return FALSE;
}

gboolean OnVisibilityEvent(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  auto* watch = static_cast<VisibilityWatch*>(data);
  watch->obscured = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
  watch->Update();
  return FALSE;
}

}  // namespace

void WatchVisibility(wxWindow* window, std::function<void(bool hidden)> changed) {
  GtkWidget* widget = Widget(window);
  if (!widget) return;
  // The window's only X window is its top-level one: the toolkit draws its
  // children into it, so it is covered only when all of it is.
  if (GdkWindow* gdkWindow = gtk_widget_get_window(widget)) {
    gdk_window_set_events(gdkWindow, static_cast<GdkEventMask>(gdk_window_get_events(gdkWindow) |
                                                                GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK));
  } else {
    gtk_widget_add_events(widget, GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);
  }
  auto* watch = new VisibilityWatch{std::move(changed)};
  g_object_set_data_full(G_OBJECT(widget), "hlv-visibility-watch", watch,
                         [](gpointer data) { delete static_cast<VisibilityWatch*>(data); });
  g_signal_connect(widget, "map-event", G_CALLBACK(OnMapEvent), watch);
  g_signal_connect(widget, "unmap-event", G_CALLBACK(OnMapEvent), watch);
  g_signal_connect(widget, "visibility-notify-event", G_CALLBACK(OnVisibilityEvent), watch);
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

namespace {

void NoFocusOnButtons(GtkWidget* widget, gpointer entry) {
  if (widget == entry) return;
  if (GTK_IS_BUTTON(widget)) gtk_widget_set_can_focus(widget, FALSE);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), NoFocusOnButtons, entry);
}

}  // namespace

void OneTabStopPerCombo(wxWindow* combo) {
  GtkWidget* widget = Widget(combo);
  GtkWidget* entry = ComboEntry(widget);
  if (!entry) return;
  // The read-only entry shows the choice and takes the keys that change or
  // open it; the arrow button beside it stays for the mouse.
  gtk_container_forall(GTK_CONTAINER(widget), NoFocusOnButtons, entry);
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

namespace {

struct WrapWatch {
  GtkWidget* bar;
  std::function<void(int)> needs;
};

GtkWidget* FirstLabel(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* child = children; child && !found; child = child->next) found = FirstLabel(GTK_WIDGET(child->data));
  g_list_free(children);
  return found;
}

void OnLabelAllocated(GtkWidget* label, GdkRectangle* allocation, gpointer data) {
  auto* watch = static_cast<WrapWatch*>(data);
  if (allocation->width <= 1) return;
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height_for_width(label, allocation->width, &minimum, &natural);
  if (minimum == allocation->height) return;
  watch->needs(gtk_widget_get_allocated_height(watch->bar) + minimum - allocation->height);
}

}  // namespace

void WatchWrappedText(wxWindow* window, std::function<void(int height)> needs) {
  GtkWidget* bar = Widget(window);
  GtkWidget* label = bar && GTK_IS_INFO_BAR(bar) ? FirstLabel(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))) : nullptr;
  if (!label) return;
  auto* watch = new WrapWatch{bar, std::move(needs)};
  g_signal_connect_data(label, "size-allocate", G_CALLBACK(OnLabelAllocated), watch,
                        [](gpointer data, GClosure*) { delete static_cast<WrapWatch*>(data); }, GConnectFlags(0));
}

#else

void SetAccessibleName(wxWindow*, const wxString&) {}
void SetAccessibleDescription(wxWindow*, const wxString&) {}
void SetAccessibleRole(wxWindow*, const char*) {}
void Announce(wxWindow*, const wxString&) {}
wxString AccessibleName(wxWindow*) { return wxString(); }
wxString AccessibleDescription(wxWindow*) { return wxString(); }
void WatchVisibility(wxWindow*, std::function<void(bool)>) {}
void ShowFocusClearly() {}
int ShowAllTabs(wxNotebook*) { return 0; }
void OneTabStopPerCombo(wxWindow*) {}
void WatchWrappedText(wxWindow*, std::function<void(int)>) {}
bool InsertComboEntry(wxWindow*, unsigned, int, const wxString&) { return false; }

#endif

}  // namespace native
