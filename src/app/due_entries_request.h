#pragma once
// What the running copy does with a request of another start: the main
// window comes forward and, for a reminder's "Apri", the grid shows the
// pending entries due up to the reminder's last day through the ordinary
// filter, which the user removes as any other.
#include "app/instance_channel.h"

class TFFMAIN;

// The filter "D.Scad." up to `until` and "S" other than "S", replacing the
// grid's filter.
void ShowDueEntries(TFFMAIN& window, platform::Date until);

// Serves `request` on FFMAIN. A box open over the window (the entry
// dialog, a question) comes forward with it, and the filter waits until it
// is closed, so that nothing changes under a half-typed entry.
void ServeRequest(const InstanceRequest& request);
