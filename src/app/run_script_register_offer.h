#pragma once
// At the start of a program whose register folder holds no register yet
// while the one of a tools/run.sh copy exists (~/Scadenzario/Scaddata.dat):
// the question whether to use it here (a copy; the old file is kept), and a
// word of where each register is, whatever the answer.
#include <functional>
#include <string>

// Before the register is read. `endRequested`: true when the run was ended
// from outside while the question was up; then nothing is copied.
void OfferRunScriptRegister(const std::string& registerFolder, const std::function<bool()>& endRequested);
