#pragma once
// What the end of a run had to say when no box could hold it: the run was
// ended from outside (a logout, a service manager's SIGTERM) or lost its
// display. A box then would hold the end until the process is killed, so
// the message is kept in the user's recovery folder instead, as
// Scaddata-avviso-<tag>.txt (<tag> as for the recovery copy), for the next
// start of the same program folder to show.
#include <string>

// Adds `message` (UTF-8) to the note of `programDir`'s register. Returns
// the reason when it could not be kept, empty otherwise.
std::string KeepEndOfRunNote(const std::string& programDir, const std::string& message);

// The note kept for `programDir`, removed as it is given; empty when there
// is none.
std::string TakeEndOfRunNote(const std::string& programDir);
