#include "data/program_files.h"

std::string ProgramDir = "/";
const std::string DataFileName = "Scaddata.dat";
const std::string ExportFileName = "ScadLst.html";
