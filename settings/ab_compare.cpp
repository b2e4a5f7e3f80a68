/*
 * Exchanges the settings on show for the other kept set, seeding B on first use.
 */
#include "settings/ab_compare.h"

namespace hlv {

SettingsSnapshot ABCompare::Switch(const SettingsSnapshot& shown) {
  kept[static_cast<size_t>(active)] = shown;
  if (active == 1) bKept = true;
  active = 1 - active;
  if (active == 1 && !bKept) kept[1] = shown;
  return kept[static_cast<size_t>(active)];
}

}  // namespace hlv
