#include "platform/qt/controls/db_edit.h"

#include <QValidator>

namespace platform::qt {

namespace {
// Capitals letter by letter, so no letter turns into two (as "ß" would with
// QString::toUpper) and the width still holds.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        for (QChar& c : input) c = c.toUpper();
        return Acceptable;
    }
};
} // namespace

DbEdit::DbEdit(QWidget* parent) : DbLineEdit(parent) { setValidator(new UpperCaseValidator(this)); }

} // namespace platform::qt
