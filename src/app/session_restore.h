#pragma once
// At start-up: a recovery copy that differs from the data file means the
// last run did not end in order (or could not write the data file). The
// user is asked whether to restore its unsaved changes; "No" keeps the copy
// aside under a dated name, so nothing is thrown away either way.
#include <functional>

class TDM1;

// Asks only when there is such a copy; a normal start shows nothing. When
// `endRequested` says the run is being ended (a signal closed the box),
// nothing is decided: the copy stays where it is, to be offered again.
void OfferRecoveryCopy(TDM1& dm, const std::function<bool()>& endRequested = {});
