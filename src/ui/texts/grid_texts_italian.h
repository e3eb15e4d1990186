#pragma once
// Fills the interface text table with the Italian texts of the grid and its
// filter dialogs and makes it the grid's text source. Called once at start,
// before the first window is created.
void UCXTRANSLATE();
