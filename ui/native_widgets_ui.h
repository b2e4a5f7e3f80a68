// What wxWidgets 3.2 offers no portable call for and the native GTK widgets
// do: accessible names, descriptions, roles and announcements for assistive
// technology, a notebook that asks for room for all of its tabs, and combo
// lists filled in one step per entry. Without GTK (the Windows build) these
// do nothing, except the accessible name and description, which Windows
// takes as annotations of the control's own accessible object.
#pragma once

#include <functional>

#include <wx/combobox.h>
#include <wx/string.h>

class wxNotebook;
class wxWindow;

namespace native {

void SetAccessibleName(wxWindow* window, const wxString& name);
void SetAccessibleDescription(wxWindow* window, const wxString& description);
// `role` is the accessibility role's name, as ATK spells it, e.g. "statusbar" or "chart".
void SetAccessibleRole(wxWindow* window, const char* role);
// Asks assistive technology to speak `text` now.
void Announce(wxWindow* window, const wxString& text);
// Shows `text` as the control's tooltip and gives assistive technology the
// same text as the control's description, so that a screen reader reads what
// the mouse shows. An empty text takes both away.
void Explain(wxWindow* control, const wxString& text);
// The name and description assistive technology reads for `window`.
wxString AccessibleName(wxWindow* window);
wxString AccessibleDescription(wxWindow* window);

// Calls `changed` with true when nothing of the top-level window `window`
// can be seen any more (unmapped, as on another workspace, or covered
// completely by other windows), and with false when some of it can be seen
// again. Being minimized the toolkit reports itself (wxEVT_ICONIZE).
void WatchVisibility(wxWindow* window, std::function<void(bool hidden)> changed);

// Draws the keyboard focus on sliders, buttons, combo buttons and notebook
// tabs as a solid ring in the text colour, where the theme's own faint dotted
// one is easily missed. Applies to the whole program; once is enough.
void ShowFocusClearly();

// Makes the notebook show every tab instead of scroll arrows, and returns the
// width it then needs at least (0 where that cannot be asked).
int ShowAllTabs(wxNotebook* notebook);

// Shows the notebook's page `index`, with the page events SetSelection sends,
// and leaves the keyboard focus where it is. wxGTK's SetSelection hands the
// page the focus, and for a window that is not the active one that presents
// it: a controller plugged in while the musician works in another program
// would bring the window to the front, out of the taskbar when minimized.
void SelectPageKeepingFocus(wxNotebook* notebook, int index);

// Makes a combo box one stop for Tab: the toolkit's read-only combo is an
// entry and a button, each a stop of its own, and the button's says nothing
// to a screen reader.
void OneTabStopPerCombo(wxWindow* combo);

// Calls `needs` with the height the info bar `window` needs whenever its text
// wraps into more or fewer lines than its height holds: the toolkit sizes it
// for its text on one line per paragraph.
void WatchWrappedText(wxWindow* window, std::function<void(int height)> needs);

// Paints at once what is waiting to be repainted in `window`'s top-level
// window, as wxWindow::Update does, without its wait for the display server.
void PaintNow(wxWindow* window);

// The text the info bar `bar` shows now, as the toolkit's own label holds it.
wxString InfoBarText(wxWindow* bar);

// The width in which the single-line text field `field` shows its text: its
// own width less the frame and padding the theme draws around the text.
int TextAreaWidth(wxWindow* field);

// Puts `text` into the list of a GTK combo box as entry `position`, text and
// row in one step: GTK's own insertion adds an empty row, for which the popup
// builds a menu item, and then sets the text, for which it lays the item out
// again. Returns false where it could not (no GTK, or a list that is not
// GTK's list store).
bool InsertComboEntry(wxWindow* combo, unsigned position, int textColumn, const wxString& text);

}  // namespace native

// A wxComboBox whose entries go into GTK's list in one step each: a long list
// (128 controller numbers) is built in about half the time.
class QuickFillComboBox : public wxComboBox {
 public:
  QuickFillComboBox(wxWindow* parent, wxWindowID id, const wxSize& size, const wxArrayString& items, long style,
                    const wxValidator& validator, const wxString& name) {
    // Created here, not by the base's constructor, so that the entries
    // already go through this class's insertion.
    Create(parent, id, wxEmptyString, wxDefaultPosition, size, items, style, validator, name);
  }

#ifdef __WXGTK__
 protected:
  void GTKInsertComboBoxTextItem(unsigned int position, const wxString& text) override {
    if (!native::InsertComboEntry(this, position, m_stringCellIndex, text))
      wxComboBox::GTKInsertComboBoxTextItem(position, text);
  }
#endif
};
