#pragma once
// The reminder run (`scadenzario --promemoria [--giorni N]`): reads the
// register of the program folder without writing or locking anything and,
// when pending entries are overdue or fall due within the days ahead (or the
// register cannot be read), sends one desktop notification. Its "Apri"
// starts the program, or brings the running copy forward, with the grid
// filtered on those entries.
#include <optional>
#include <string>

#include "platform/regional/regional_settings.h"

// The whole reminder run; returns the exit status. Without a session bus or
// a notification service it shows nothing, says so in one line on standard
// error and ends with 0.
int RunReminder(int& argc, char** argv, int days);

// The day the reminder counts from: the desktop's today, or, for tests,
// SCADENZARIO_OGGI ("yyyy-mm-dd") when set.
platform::Date ReminderToday();
