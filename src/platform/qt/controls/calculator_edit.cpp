#include "platform/qt/controls/calculator_edit.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

#include "platform/files/error.h"
#include "platform/qt/controls/calculator.h"
#include "platform/qt/app/cp1252_text.h"
#include "platform/qt/app/plain_hint.h"
#include "platform/qt/grid/number_fit.h"
#include "platform/regional/amount_range.h"

namespace platform::qt {

QString formatGroupedAmount(double value, const RegionalSettings& rs)
{
    return QString::fromStdString(platform::formatGroupedAmount(value, rs));
}

DbCalcEdit::DbCalcEdit(QWidget* parent) : DbLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A plain number: sign, digits, either separator (the field reads the
    // desktop's) and an exponent; whether it is a number the field decides.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 +\\-eE.,]*")), this));
    // A window of its own, though a child of the edit, where a screen reader looks for it.
    calculator_ = new Calculator(this);
    connect(calculator_, &Calculator::accepted, this, [this](double result) {
        closeDropDown();
        storeChoice([result](Field& f) { f.setAsAmount(result); });
    });
    connect(calculator_, &Calculator::rejected, this, [this] { closeDropDown(); });
    setDropDown(calculator_);
}

DbCalcEdit::~DbCalcEdit() { delete calculator_; }

QString DbCalcEdit::fieldText(const Field& field, bool editing) const
{
    if (field.isNull()) return {};
    if (editing) return DbLineEdit::fieldText(field, editing);
    return shownNumber(formatGroupedAmount(field.asAmount()), fontMetrics(), textRoom());
}

int DbCalcEdit::textRoom() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    return contents.width() - margins.left() - margins.right() - 4;  // the edit keeps 2 px on each side
}

void DbCalcEdit::resizeEvent(QResizeEvent* event)
{
    DbLineEdit::resizeEvent(event);
    // The room for the amount changed: whole or marks again.
    if (!hasFocus() && !isEdited()) reload();
}

bool DbCalcEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !hasFocus()) {
        if (std::optional<Field> f = field(); f && !f->isNull()) {
            const QString whole = formatGroupedAmount(f->asAmount());
            if (text() != whole) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainHint(whole), this);
                return true;
            }
        }
    }
    return DbLineEdit::event(event);
}

void DbCalcEdit::storeText(Field& field, const QString& text)
{
    if (std::optional<double> typed = parseAmount(toCp1252(text)); typed && !amountInRange(*typed))
        throw Error(amountRangeMessage());
    DbLineEdit::storeText(field, text);
}

void DbCalcEdit::aboutToDropDown()
{
    // Starts from the number typed so far, else from the field's value.
    const RegionalSettings& rs = currentRegional();
    double start = 0;
    if (std::optional<double> typed = parseAmount(text().toStdString(), rs); typed && isEdited())
        start = *typed;
    else if (std::optional<Field> f = field())
        start = f->asAmount();
    calculator_->start(start, rs.decimalSeparator);
}

void DbCalcEdit::keyPressEvent(QKeyEvent* event)
{
    // The keypad's decimal key types the desktop's decimal separator.
    if ((event->modifiers() & Qt::KeypadModifier)
        && (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma) && !isReadOnly()) {
        insert(QString(QChar(currentRegional().decimalSeparator)));
        return;
    }
    DbLineEdit::keyPressEvent(event);
}

} // namespace platform::qt
