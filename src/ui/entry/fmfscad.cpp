/*
 * Defines the global dialog pointer, starting null, and an empty constructor and destructor.
 */
#include "ui/entry/fmfscad.h"

TFMFSCAD* FMFSCAD = nullptr;

TFMFSCAD::TFMFSCAD(QWidget* parent) : QDialog(parent) {}
TFMFSCAD::~TFMFSCAD() = default;
