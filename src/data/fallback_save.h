#pragma once
// When the data file cannot be written at the end of the run, the register
// of the run still must not be lost: it goes to the recovery copy, in the
// user's own writable place, and the message says where.
#include <string>

#include "platform/dataset/mem_table.h"

// Writes `table` to the recovery copy of `programDir`'s register and returns
// the error box's text: `dataFileError` (ended with "." as the box would end
// it) followed, on a new line, by where the register went, or, when that
// failed too, by why it is lost. UTF-8.
std::string FallbackSaveMessage(const std::string& dataFileError, platform::MemTable& table,
                                const std::string& programDir);
