// Built as part of the engines: the data layer sits above them, so its
// header must not be found here.
#include "data/data_file.h"
