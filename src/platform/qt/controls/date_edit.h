#pragma once
// A data-aware date edit: shows and takes the short date form and drops down
// a month calendar; the date picked there goes into the field.
#include "platform/qt/controls/db_line_edit.h"

class QCalendarWidget;

namespace platform::qt {

class DbDateEdit : public DbLineEdit {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);
    ~DbDateEdit() override;

    QCalendarWidget* calendar() const { return calendar_; }

protected:
    void aboutToDropDown() override;

private:
    QCalendarWidget* calendar_ = nullptr;
};

} // namespace platform::qt
