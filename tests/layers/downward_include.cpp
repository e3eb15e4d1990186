// Built as part of the engines: their own headers and those of the layer
// below are found.
#include "platform/grid/grid_view.h"
#include "platform/text/cp1252.h"
