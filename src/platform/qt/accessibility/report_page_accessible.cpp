/*
 * Exposes the preview's current page as a read-only, multi-line document with a text interface.
 * Every query rebuilds the text from the current page, so offsets always refer to the page now
 * shown. Line queries use ReportPageCaret::lineAround, so a line includes its newline; other
 * boundaries fall back to the toolkit's default over text() and characterCount(). The cursor is
 * the page's caret when one exists, and selection, geometry and scrolling report nothing.
 */
#include "platform/qt/accessibility/report_page_accessible.h"

#include <QScrollArea>
#include <algorithm>

#include "platform/qt/accessibility/report_page_caret.h"
#include "platform/qt/app/cp1252_text.h"
#include "platform/qt/report/report_preview.h"

namespace platform::qt::accessibility {

ReportPageAccessible::ReportPageAccessible(QWidget* page, ReportPreview* preview)
    : QAccessibleWidget(page, QAccessible::Document), preview_(preview)
{
}

ReportPreview* ReportPageAccessible::previewOf(QWidget* widget)
{
    // Only a widget inside a preview window can be a page; the walk below also rejects widgets
    // nested deeper than the scrolled widget itself.
    auto* preview = qobject_cast<ReportPreview*>(widget->window());
    if (!preview) return nullptr;
    // The page is what the preview's scroll area scrolls.
    for (QWidget* up = widget->parentWidget(); up && up != preview; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) return area->widget() == widget ? preview : nullptr;
    return nullptr;
}

QString ReportPageAccessible::readingText(ReportPreview& preview)
{
    // Past the last page, as in a report with no pages, the text is empty.
    if (preview.currentPage() >= preview.pageCount()) return {};
    return fromCp1252(preview.page(preview.currentPage()).plainText());
}

QString ReportPageAccessible::pageText() const { return readingText(*preview_); }

int ReportPageAccessible::cursorPosition() const
{
    const ReportPageCaret* caret = ReportPageCaret::of(widget());
    // Clamped because the caret may still hold an offset from a longer text; without a caret the
    // cursor is 0.
    return caret ? std::min(caret->position(), characterCount()) : 0;
}

void ReportPageAccessible::setCursorPosition(int position)
{
    // A screen reader reading it all moves the caret along.
    if (ReportPageCaret* caret = ReportPageCaret::of(widget())) caret->setPosition(std::clamp(position, 0, characterCount()));
}

// Lines are the page's printed lines; other units as the toolkit finds them.
QString ReportPageAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const
{
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    const QString text = pageText();
    if (offset == -2) offset = cursorPosition();  // the caret, as the bridge asks for it
    // For "ab\ncd" and offset 3 this gives (3, 5), the line "cd".
    const auto [start, end] = ReportPageCaret::lineAround(text, offset);
    *startOffset = start;
    *endOffset = end;
    return text.mid(start, end - start);
}

QString ReportPageAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const
{
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    const QString text = pageText();
    if (offset == -2) offset = cursorPosition();
    const int start = ReportPageCaret::lineAround(text, offset).first;
    // The offset is on the first line, so there is no line before it: an empty range at 0.
    if (start == 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    // start - 1 is the previous line's newline; offset 4 in "ab\ncd" gives start 3, then the line
    // "ab\n" at (0, 3).
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString ReportPageAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const
{
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
    const QString text = pageText();
    if (offset == -2) offset = cursorPosition();
    const int end = ReportPageCaret::lineAround(text, offset).second;
    // The line ends the text, so nothing follows it: an empty range at the end.
    if (end >= text.size()) {
        *startOffset = *endOffset = static_cast<int>(text.size());
        return {};
    }
    return textAtOffset(end, boundaryType, startOffset, endOffset);
}

QString ReportPageAccessible::text(QAccessible::Text t) const
{
    // The name comes from the preview itself; the page's reading text is the value.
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
    // Screen readers reach the text methods only through this cast.
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString ReportPageAccessible::text(int startOffset, int endOffset) const
{
    // A reversed range gives an empty text.
    if (startOffset > endOffset) return {};
    return pageText().mid(startOffset, endOffset - startOffset);
}

int ReportPageAccessible::characterCount() const { return static_cast<int>(pageText().size()); }

// No attributes anywhere: one run over the whole text. An empty run makes a
// screen reader that splits a line by runs drop the line's last character.
QString ReportPageAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

} // namespace platform::qt::accessibility
