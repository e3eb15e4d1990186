/*
 * Keeps a reading caret over the text of the preview's current page. The caret is a child object
 * of the page, found again through of(), and it filters the page's key presses. Each key press
 * rebuilds the text, maps the key through moved(), and stores the result with setPosition(), which
 * notes the page and posts a cursor event. The position reads as 0 once the preview shows another
 * page.
 */
#include "platform/qt/accessibility/report_page_caret.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

#include "platform/qt/accessibility/report_page_accessible.h"
#include "platform/qt/report/report_preview.h"

namespace platform::qt::accessibility {

namespace {
constexpr int kLinesPerPage = 20;  // what Page Up and Page Down pass over
}

ReportPageCaret::ReportPageCaret(QWidget* page, ReportPreview& preview)
    : QObject(page), page_(page), preview_(preview)
{
    setObjectName(QStringLiteral("pageCaret"));
    // The page takes the focus by Tab and by click, so its key presses reach the filter.
    page_->setFocusPolicy(Qt::StrongFocus);
    page_->installEventFilter(this);
    // The page is what the preview opens on.
    page_->setFocus(Qt::OtherFocusReason);
}

ReportPageCaret* ReportPageCaret::of(const QWidget* page)
{
    // Looks only at direct children, by the object name set in the constructor.
    return page->findChild<ReportPageCaret*>(QStringLiteral("pageCaret"), Qt::FindDirectChildrenOnly);
}

// A caret left on another page starts again at 0.
int ReportPageCaret::position() const { return pageShown_ == preview_.currentPage() ? position_ : 0; }

void ReportPageCaret::setPosition(int position)
{
    pageShown_ = preview_.currentPage();
    position_ = std::max(0, position);
    if (!QAccessible::isActive()) return;
    QAccessibleTextCursorEvent event(page_, position_);
    QAccessible::updateAccessibility(&event);
}

std::pair<int, int> ReportPageCaret::lineAround(const QString& text, int offset)
{
    offset = std::clamp(offset, 0, static_cast<int>(text.size()));
    // Searching from offset - 1 finds the newline that ends the line before; in "ab\ncd", offset 3
    // gives start 3 and offset 2 gives 0.
    const int start = offset == 0 ? 0 : static_cast<int>(text.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1;
    const int newline = static_cast<int>(text.indexOf(QLatin1Char('\n'), offset));
    return {start, newline < 0 ? static_cast<int>(text.size()) : newline + 1};
}

int ReportPageCaret::moved(const QString& text, int position, int key, bool control)
{
    const int size = static_cast<int>(text.size());
    position = std::clamp(position, 0, size);
    // Plain names, not a structured binding: the lambdas below capture them.
    const auto line = lineAround(text, position);
    const int start = line.first;
    const int end = line.second;
    // The last line has no newline to step back over, so End stops at the end of the text; in
    // "ab\ncd", End from 4 gives 5 and from 1 gives 2.
    const bool last = end == size && (size == 0 || text.back() != QLatin1Char('\n'));
    const int lineEnd = last ? end : end - 1;
    auto linesDown = [&](int n) {
        int at = start;
        for (int i = 0; i < n; ++i) {
            const int next = lineAround(text, at).second;
            // Stops on the last line rather than moving past the end of the text.
            if (next >= size) break;
            at = next;
        }
        return at;
    };
    auto linesUp = [&](int n) {
        int at = start;
        for (int i = 0; i < n && at > 0; ++i) at = lineAround(text, at - 1).first;
        return at;
    };
    switch (key) {
    case Qt::Key_Left: return std::max(0, position - 1);
    case Qt::Key_Right: return std::min(size, position + 1);
    case Qt::Key_Home: return control ? 0 : start;
    case Qt::Key_End: return control ? size : lineEnd;
    case Qt::Key_Down: return linesDown(1);
    case Qt::Key_Up: return linesUp(1);
    case Qt::Key_PageDown: return linesDown(kLinesPerPage);
    case Qt::Key_PageUp: return linesUp(kLinesPerPage);
    default: return -1;
    }
}

bool ReportPageCaret::eventFilter(QObject* watched, QEvent* event)
{
    // The keys still scroll the sheet: the caret only follows them.
    if (watched == page_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = ReportPageAccessible::readingText(preview_);
        // Uses position() so that, after a page turn, the move starts from 0.
        const int to = moved(text, position(), key->key(), key->modifiers() & Qt::ControlModifier);
        if (to >= 0) setPosition(to);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform::qt::accessibility
