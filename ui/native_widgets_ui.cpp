// GTK and ATK, called directly through their headers: the toolkit draws
// with GTK 3, and the program links the same libraries. On Windows, the
// accessible name and description go through the system's annotation
// service.
#include "ui/native_widgets_ui.h"

#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <atk/atk.h>
#include <gtk/gtk.h>
#endif

#ifdef __WXMSW__
#include <windows.h>
#include <oleacc.h>
#endif

namespace native {

namespace {

// The toolkit's own bar (the one Windows gets) shows its text in a static
// text of its own.
wxString GenericInfoBarText(wxWindow* bar) {
  if (!bar) return wxString();
  for (wxWindow* child : bar->GetChildren()) {
    if (auto* text = wxDynamicCast(child, wxStaticText)) return text->GetLabelText();
  }
  return wxString();
}

}  // namespace

void Explain(wxWindow* control, const wxString& text) {
  if (!control) return;
  // Called again with the same text (the CC combo after every change), it
  // leaves both as they are.
  if (control->GetToolTipText() == text && AccessibleDescription(control) == text) return;
  if (text.empty()) {
    control->UnsetToolTip();
  } else if (control->GetToolTipText() != text) {
    control->SetToolTip(text);
  }
  SetAccessibleDescription(control, text);
}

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

void SelectPageKeepingFocus(wxNotebook* notebook, int index) {
  GtkWidget* widget = Widget(notebook);
  if (!widget || !GTK_IS_NOTEBOOK(widget)) {
    notebook->SetSelection(index);
    return;
  }
  // The notebook's own switch-page handlers send the page events.
  gtk_notebook_set_current_page(GTK_NOTEBOOK(widget), index);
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

wxString InfoBarText(wxWindow* window) {
  GtkWidget* bar = Widget(window);
  GtkWidget* label =
      bar && GTK_IS_INFO_BAR(bar) ? FirstLabel(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))) : nullptr;
  if (!label) return GenericInfoBarText(window);
  return wxString::FromUTF8(gtk_label_get_text(GTK_LABEL(label)));
}

int TextAreaWidth(wxWindow* field) {
  GtkWidget* widget = Widget(field);
  if (!widget || !GTK_IS_ENTRY(widget)) return field ? field->GetClientSize().x : 0;
  GdkRectangle area{};
  gtk_entry_get_text_area(GTK_ENTRY(widget), &area);
  return area.width;
}

void WatchWrappedText(wxWindow* window, std::function<void(int height)> needs) {
  GtkWidget* bar = Widget(window);
  GtkWidget* label = bar && GTK_IS_INFO_BAR(bar) ? FirstLabel(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))) : nullptr;
  if (!label) return;
  auto* watch = new WrapWatch{bar, std::move(needs)};
  g_signal_connect_data(label, "size-allocate", G_CALLBACK(OnLabelAllocated), watch,
                        [](gpointer data, GClosure*) { delete static_cast<WrapWatch*>(data); }, GConnectFlags(0));
}

void PaintNow(wxWindow* window) {
  GtkWidget* widget = Widget(window);
  if (!widget || !gtk_widget_get_mapped(widget)) return;
  GdkWindow* drawn = window->GTKGetDrawingWindow();
  if (!drawn) drawn = gtk_widget_get_window(widget);
  if (!drawn) return;
  // The toolkit's Update first waits for the X server to finish all that was
  // sent before, a round trip per call; GTK paints into an image of its own
  // and copies it in one piece, which nothing sent earlier can overwrite.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_updates(drawn, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gdk_display_flush(gtk_widget_get_display(widget));
}

#else

void SetAccessibleRole(wxWindow*, const char*) {}
void Announce(wxWindow*, const wxString&) {}
void PaintNow(wxWindow* window) {
  if (window) window->Update();
}

#ifdef __WXMSW__
namespace {

// The annotation service and the name and description properties, as
// oleacc.h declares them; defined here, where no import library has to
// provide them.
const CLSID ACC_PROP_SERVICES = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
const IID ACC_PROP_SERVICES_INTERFACE = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
const MSAAPROPID NAME_PROPERTY = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
const MSAAPROPID DESCRIPTION_PROPERTY = {0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};

// The annotation service, asked for once (on the GUI thread, where the
// toolkit has initialised COM) and kept while the program runs: asking COM
// for it for each of the window's controls cost a tenth of a second of the
// start-up under wine. Null where there is none.
IAccPropServices* PropertyServices() {
  static IAccPropServices* const services = [] {
    IAccPropServices* made = nullptr;
    if (FAILED(CoCreateInstance(ACC_PROP_SERVICES, nullptr, CLSCTX_INPROC_SERVER, ACC_PROP_SERVICES_INTERFACE,
                                reinterpret_cast<void**>(&made)))) {
      made = nullptr;
    }
    return made;
  }();
  return services;
}

// The control keeps its own accessible object (its role and value); only
// the one property is replaced.
void Annotate(wxWindow* window, const MSAAPROPID& property, const wxString& text) {
  HWND handle = window ? static_cast<HWND>(window->GetHandle()) : nullptr;
  IAccPropServices* services = PropertyServices();
  if (!handle || !services) return;
  if (text.empty()) {
    services->ClearHwndProps(handle, OBJID_CLIENT, CHILDID_SELF, &property, 1);
  } else {
    services->SetHwndPropStr(handle, OBJID_CLIENT, CHILDID_SELF, property, text.wc_str());
  }
}

// What the control's accessible object says for one property, annotations
// included.
wxString AccessibleText(wxWindow* window, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
  HWND handle = window ? static_cast<HWND>(window->GetHandle()) : nullptr;
  if (!handle) return wxString();
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(handle, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&accessible))) ||
      !accessible) {
    return wxString();
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR value = nullptr;
  wxString text;
  if (SUCCEEDED((accessible->*get)(self, &value)) && value) {
    text = wxString(value);
    SysFreeString(value);
  }
  accessible->Release();
  return text;
}

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) { Annotate(window, NAME_PROPERTY, name); }
void SetAccessibleDescription(wxWindow* window, const wxString& description) {
  Annotate(window, DESCRIPTION_PROPERTY, description);
}
wxString AccessibleName(wxWindow* window) { return AccessibleText(window, &IAccessible::get_accName); }
wxString AccessibleDescription(wxWindow* window) { return AccessibleText(window, &IAccessible::get_accDescription); }
#else
void SetAccessibleName(wxWindow*, const wxString&) {}
void SetAccessibleDescription(wxWindow*, const wxString&) {}
wxString AccessibleName(wxWindow*) { return wxString(); }
wxString AccessibleDescription(wxWindow*) { return wxString(); }
#endif
void WatchVisibility(wxWindow*, std::function<void(bool)>) {}
void ShowFocusClearly() {}
int ShowAllTabs(wxNotebook*) { return 0; }
void SelectPageKeepingFocus(wxNotebook* notebook, int index) {
  wxWindow* focus = wxWindow::FindFocus();
  notebook->SetSelection(index);
  // The notebook takes the focus with the page; it goes back where it was
  // unless that is on a page now hidden.
  if (focus && wxWindow::FindFocus() != focus && focus->IsShownOnScreen()) focus->SetFocus();
}
void OneTabStopPerCombo(wxWindow*) {}
void WatchWrappedText(wxWindow*, std::function<void(int)>) {}
wxString InfoBarText(wxWindow* bar) { return GenericInfoBarText(bar); }
int TextAreaWidth(wxWindow* field) {
#ifdef __WXMSW__
  // The edit control's formatting rectangle: where it draws its text.
  HWND handle = field ? static_cast<HWND>(field->GetHandle()) : nullptr;
  if (handle) {
    RECT area{};
    SendMessage(handle, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    return area.right - area.left;
  }
#endif
  return field ? field->GetClientSize().x : 0;
}
bool InsertComboEntry(wxWindow*, unsigned, int, const wxString&) { return false; }

#endif

}  // namespace native
