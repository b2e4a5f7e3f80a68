#include "ui/quiet_timeout_ui.h"

#include <utility>

#include <wx/defs.h>

#ifdef __WXGTK__
#include <glib.h>

bool QuietTimeout::Start(int milliseconds, std::function<void()> function) {
  Stop();
  fired = std::move(function);
  interval = milliseconds;
  source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, milliseconds < 0 ? 0 : static_cast<guint>(milliseconds),
      [](gpointer data) -> gboolean {
        auto* self = static_cast<QuietTimeout*>(data);
        self->source = 0;  // one-shot: the source ends as this returns
        // The function may start this timeout again or destroy its owner.
        const std::function<void()> function = std::move(self->fired);
        function();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  return true;
}

void QuietTimeout::Stop() {
  if (source != 0) g_source_remove(source);
  source = 0;
  fired = nullptr;
}

#else

bool QuietTimeout::Start(int, std::function<void()>) { return false; }
void QuietTimeout::Stop() {}

#endif
