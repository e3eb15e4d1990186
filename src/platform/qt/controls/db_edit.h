#pragma once
// A data-aware text edit that turns every letter typed or pasted into a
// capital and holds at most the field's width.
#include "platform/qt/controls/db_line_edit.h"

namespace platform::qt {

class DbEdit : public DbLineEdit {
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);
};

} // namespace platform::qt
