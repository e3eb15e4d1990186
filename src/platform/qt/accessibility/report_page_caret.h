#pragma once
// A reading caret on the print preview's page: the page takes the focus when
// the preview opens, and the arrows (Ctrl+Home, Ctrl+End) move a caret
// through its text (the page's texts in reading order) as they scroll the
// sheet, so that a screen reader reads it line by line and says it all. The
// preview's own page keys (Home, End, Page Up, Page Down) turn the page
// before the caret sees them; on a page newly shown it stands at the start.
// The caret moves nothing on screen.
#include <QObject>

class QWidget;

namespace platform::qt {

class ReportPreview;

namespace accessibility {

class ReportPageCaret : public QObject {
    Q_OBJECT
public:
    ReportPageCaret(QWidget* page, ReportPreview& preview);

    // The caret's place in the text of the page shown; 0 on a page just shown.
    int position() const;
    void setPosition(int position);

    // The caret of `page`, or nullptr.
    static ReportPageCaret* of(const QWidget* page);

    // Where the line holding `offset` starts and ends (its "\n" included) in `text`.
    static std::pair<int, int> lineAround(const QString& text, int offset);
    // Where a key moves the caret in `text` from `position`; -1 for a key that moves none.
    static int moved(const QString& text, int position, int key, bool control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* page_;
    ReportPreview& preview_;
    int position_ = 0;
    std::size_t pageShown_ = 0;
};

} // namespace accessibility
} // namespace platform::qt
