// What wxWidgets 3.2 offers no portable call for and the native GTK widgets
// do: accessible names, descriptions, roles and announcements for assistive
// technology, and a notebook that asks for room for all of its tabs. Without
// GTK (or when its libraries lack a call) these do nothing.
#pragma once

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

// Draws the keyboard focus on sliders, buttons, combo buttons and notebook
// tabs as a solid ring in the text colour, where the theme's own faint dotted
// one is easily missed. Applies to the whole program; once is enough.
void ShowFocusClearly();

// Makes the notebook show every tab instead of scroll arrows, and returns the
// width it then needs at least (0 where that cannot be asked).
int ShowAllTabs(wxNotebook* notebook);

}  // namespace native
