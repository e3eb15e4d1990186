/*
 * Defines the global main-window pointer and near-empty handlers; only BBEsciClick acts, by
 * closing.
 */
#include "ui/main/ffmain.h"

TFFMAIN* FFMAIN = nullptr;

TFFMAIN::TFFMAIN(QWidget* parent) : QWidget(parent) {}
TFFMAIN::~TFFMAIN() = default;
void TFFMAIN::FormShow() {}
void TFFMAIN::BBCancellaClick() {}
void TFFMAIN::BBEsciClick() { close(); }
