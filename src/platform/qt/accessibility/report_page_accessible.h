#pragma once
// The page shown in the print preview as a screen reader sees it: a
// read-only document named by the page it is ("Pagina 1 di 3"), whose text
// is the page's texts line by line, with the reading caret the keys move
// (ReportPageCaret), read by lines.
#include <QAccessibleWidget>

namespace platform::qt {

class ReportPreview;

namespace accessibility {

class ReportPageAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    ReportPageAccessible(QWidget* page, ReportPreview* preview);

    // The preview whose page `widget` shows, or nullptr when it is no such page.
    static ReportPreview* previewOf(QWidget* widget);
    // The text of the page shown, in reading order: its lines top to bottom,
    // the texts of a line left to right.
    static QString readingText(ReportPreview& preview);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QString pageText() const;

    ReportPreview* preview_;
};

} // namespace accessibility
} // namespace platform::qt
