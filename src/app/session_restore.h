#pragma once
// At start-up: a recovery copy newer than the data file means the last run
// did not end in order (or could not write the data file). The user is asked
// whether to restore its unsaved changes; "No" keeps the copy aside under a
// dated name, so nothing is thrown away either way.
class TDM1;

// Asks only when there is such a copy; a normal start shows nothing.
void OfferRecoveryCopy(TDM1& dm);
