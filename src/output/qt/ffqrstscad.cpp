/*
 * Defines the global report form pointer, null until assigned elsewhere.
 */
#include "output/qt/ffqrstscad.h"

TFFQRSTSCAD* FFQRSTSCAD = nullptr;

TFFQRSTSCAD::TFFQRSTSCAD(QObject* parent) : QObject(parent) {}
TFFQRSTSCAD::~TFFQRSTSCAD() = default;
