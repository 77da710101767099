/*
 * Reproduces the settings as the dialog's controls give them back. Fields that no control changes
 * are copied as they are.
 */
#include "run/dialog_settings.h"

namespace {

// Entries of the zone list: zones 1 to 19.
const int kZoneListEntries = 19;

}  // namespace

JobSettings settingsAsTheDialogRunsThem(const JobSettings& stored) {
  JobSettings job = stored;
  const int shown = (stored.useFallbackZone < 0 || stored.useFallbackZone > 2)
                        ? 0
                        : stored.useFallbackZone;
  // Any value shown as nonzero ticks the box, so 2 becomes 1 and 7 becomes 0.
  job.useFallbackZone = shown == 0 ? 0 : 1;
  const bool selectable = stored.fallbackZoneIndex >= 0 &&
                          stored.fallbackZoneIndex < kZoneListEntries;
  job.fallbackZoneIndex = selectable ? stored.fallbackZoneIndex : -1;
  // Only a stored 1 ticks the box, so 2 gives 0.
  job.includeSubfolders = stored.includeSubfolders == 1 ? 1 : 0;
  return job;
}
