/*
 * Defines the global documentation window pointer, null until assigned elsewhere.
 */
#include "output/qt/ffinfo.h"

TFFINFO* FFINFO = nullptr;

TFFINFO::TFFINFO(QWidget* parent) : QDialog(parent) {}
TFFINFO::~TFFINFO() = default;
