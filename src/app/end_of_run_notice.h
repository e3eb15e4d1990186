#pragma once
// What the end of a run has to say (a file refused, a full disk) when the
// run was ended from outside or lost its display: a box would hold the end
// until the session or the service manager kills the process. The message
// goes where the user will see it without one: the desktop's notification,
// the box at the next start, the standard error.
#include <string>

// For DM1's onError once the end may show no box.
void NoticeWithoutBox(const std::string& message);
// The same without the notification, for a run whose process is already
// going (its display lost): the note and the standard error alone.
void NoteWithoutBox(const std::string& message);

// At the start, once the register is read: the box with what the end of
// the previous run of `programDir` could not show.
void ShowEndOfPreviousRun(const std::string& programDir);
