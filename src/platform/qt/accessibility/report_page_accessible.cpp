#include "platform/qt/accessibility/report_page_accessible.h"

#include <QScrollArea>

#include "platform/qt/cp1252_text.h"
#include "platform/qt/report_preview.h"

namespace platform::qt::accessibility {

ReportPageAccessible::ReportPageAccessible(QWidget* page, ReportPreview* preview)
    : QAccessibleWidget(page, QAccessible::Document), preview_(preview)
{
}

ReportPreview* ReportPageAccessible::previewOf(QWidget* widget)
{
    auto* preview = qobject_cast<ReportPreview*>(widget->window());
    if (!preview) return nullptr;
    // The page is what the preview's scroll area scrolls.
    for (QWidget* up = widget->parentWidget(); up && up != preview; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) return area->widget() == widget ? preview : nullptr;
    return nullptr;
}

QString ReportPageAccessible::pageText() const
{
    if (preview_->currentPage() >= preview_->pageCount()) return {};
    return fromCp1252(preview_->page(preview_->currentPage()).plainText());
}

QString ReportPageAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) return preview_->pageText();
    if (t == QAccessible::Value) return pageText();
    return QAccessibleWidget::text(t);
}

QAccessible::State ReportPageAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    return s;
}

void* ReportPageAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString ReportPageAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset) return {};
    return pageText().mid(startOffset, endOffset - startOffset);
}

int ReportPageAccessible::characterCount() const { return static_cast<int>(pageText().size()); }

QString ReportPageAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

} // namespace platform::qt::accessibility
