#pragma once
// The register's columns, its sorted orders and its value lists are arrays
// of many megabytes. Each 4 KB page of them costs a fault when first
// touched, and a million rows make tens of thousands of faults: on a virtual
// machine, most of the time of a load or of a column's first sort. The C
// library backs its heap with 2 MB pages when told so as the process
// starts, so the program starts itself once more with that setting.
namespace platform {

// Call first thing in main. Returns at once when already restarted, when
// the setting is the user's own, or when the system has no huge pages; the
// restarted process gives its children the environment it was started with.
void restartWithHugePageHeap(char** argv);

} // namespace platform
