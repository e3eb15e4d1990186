/*
 * Builds and drives the preview window. The constructor sets up a scroll area holding the page
 * view, the status labels, the toolbar and a zero-interval timer. start() makes a run and steps it
 * until the first page is complete; after that the timer calls produceSlice, which steps the run
 * for about kSliceMs per turn of the event loop and refreshes the status and commands. pages(),
 * format() and pageCount() pick, in that order, the loaded file, the run or an empty document, so
 * the other methods behave the same whichever source is on show. Fit and Width zoom are recomputed
 * on every resize.
 */
#include "platform/qt/report/report_preview.h"

#include "platform/qt/app/message_boxes.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "platform/qt/accessibility/accessibility.h"
#include "platform/qt/accessibility/report_page_caret.h"
#include "platform/qt/app/busy_cursor.h"
#include "platform/qt/controls/drawn_icon.h"
#include "platform/qt/report/report_page_view.h"
#include "platform/qt/report/report_painter.h"
#include "platform/qt/report/preview_icons.h"
#include "platform/qt/report/report_printing.h"
#include "platform/qt/app/cp1252_text.h"

namespace platform::qt {

namespace {

// Each timer tick steps the run until this many milliseconds have passed, then returns to the
// event loop so that paints and input are handled between slices.
constexpr qint64 kSliceMs = 20;      // work per turn of the event loop

} // namespace

ReportPreview::ReportPreview(report::Report& report, RunFactory makeRun, QWidget* parent)
    : QMainWindow(parent, Qt::Window), report_(report), makeRun_(std::move(makeRun))
{
    // The window is deleted once closed. For that reason print() checks a QPointer after its job,
    // and closeEvent refuses to close while a save is writing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(fromCp1252(report_.title));
    // empty_ gets the template's page size so that format() has a real size to zoom and lay out
    // before any run exists.
    empty_.pageWidth = report_.page.pageWidth();
    empty_.pageHeight = report_.page.pageHeight();

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new ReportPageView(*this);
    scroll_->setWidget(view_);
    new accessibility::ReportPageCaret(view_, *this);
    // The view's size is set only by relayoutView, so it can grow larger than the viewport and
    // scroll.
    scroll_->setWidgetResizable(false);
    setCentralWidget(scroll_);

    progressLabel_ = new QLabel(this);
    progressLabel_->setMinimumWidth(60);
    pageLabel_ = new QLabel(this);
    statusBar()->addWidget(progressLabel_);
    statusBar()->addWidget(pageLabel_, 1);

    buildCommands();
    slicer_ = new QTimer(this);
    // A zero interval fires each time the event loop has handled its pending events, so slices
    // alternate with painting and input.
    slicer_->setInterval(0);
    connect(slicer_, &QTimer::timeout, this, &ReportPreview::produceSlice);
    // With no run yet, pageCount() is 0: the page label is empty and the four navigation commands
    // start disabled.
    updateStatus();
    updateCommands();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildCommands()
{
    QToolBar* bar = addToolBar(QStringLiteral("Preview"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    QStyle* st = style();
    // Adds a toolbar action with its hint and keys. The keys work anywhere in this window,
    // whichever child has focus. A null slot leaves the action unconnected, as for Close.
    auto add = [&](const QString& hint, const QIcon& icon, void (ReportPreview::*slot)(),
                   QList<QKeySequence> keys = {}) {
        QAction* a = bar->addAction(icon, hint);
        // The hint as a tooltip only: in the status bar it would hide the
        // page number while the pointer rests on the toolbar.
        a->setToolTip(QString(hint).remove(QLatin1Char('&')));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };

    fit_ = add(QStringLiteral("Zoom to fit"), themeIcon(QStringLiteral("zoom-fit-best"), drawnIcon([](QPainter& p) {
                   p.drawRect(QRectF(2.5, 2.5, 19, 19));
                   drawSheet(p, QRectF(7.5, 5.5, 9, 13));
               })),
               &ReportPreview::zoomToFit);
    actual_ = add(QStringLiteral("100%"), themeIcon(QStringLiteral("zoom-original"), drawnIcon([](QPainter& p) {
                      QFont f = p.font();
                      f.setPixelSize(10);
                      f.setBold(true);
                      p.setFont(f);
                      p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("1:1"));
                  })),
                  &ReportPreview::zoomToActualSize);
    width_ = add(QStringLiteral("Zoom to width"), themeIcon(QStringLiteral("zoom-fit-width"), drawnIcon([](QPainter& p) {
                     drawSheet(p, QRectF(4.5, 3.5, 15, 17));
                     p.setPen(QPen(QColor(0x20, 0x40, 0xa0), 1.6));
                     p.drawLine(QPointF(1.5, 12), QPointF(22.5, 12));
                     p.drawLine(QPointF(1.5, 12), QPointF(4.5, 9));
                     p.drawLine(QPointF(1.5, 12), QPointF(4.5, 15));
                     p.drawLine(QPointF(22.5, 12), QPointF(19.5, 9));
                     p.drawLine(QPointF(22.5, 12), QPointF(19.5, 15));
                 })),
                 &ReportPreview::zoomToWidth);
    // A QActionGroup is exclusive by default, so checking one zoom action unchecks the others.
    // Each zoom method also checks its own action, so calls made from code keep the buttons in
    // step.
    auto* zoomGroup = new QActionGroup(this);
    for (QAction* a : {fit_, actual_, width_}) {
        a->setCheckable(true);
        zoomGroup->addAction(a);
    }
    width_->setChecked(true);  // shown pressed on opening, while the page shows at 100%
    bar->addSeparator();

    first_ = add(QStringLiteral("First page"), themeIcon(QStringLiteral("go-first"), st->standardIcon(QStyle::SP_MediaSkipBackward)), &ReportPreview::firstPage,
                 {QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    previous_ = add(QStringLiteral("Previous page"), themeIcon(QStringLiteral("go-previous"), st->standardIcon(QStyle::SP_ArrowLeft)),
                    &ReportPreview::previousPage, {QKeySequence(Qt::Key_PageUp)});
    next_ = add(QStringLiteral("Next page"), themeIcon(QStringLiteral("go-next"), st->standardIcon(QStyle::SP_ArrowRight)), &ReportPreview::nextPage,
                {QKeySequence(Qt::Key_PageDown)});
    last_ = add(QStringLiteral("Last page"), themeIcon(QStringLiteral("go-last"), st->standardIcon(QStyle::SP_MediaSkipForward)), &ReportPreview::lastPage,
                {QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    bar->addSeparator();

    setup_ = add(QStringLiteral("Printer setup"), themeIcon(QStringLiteral("document-page-setup"), drawnIcon([](QPainter& p) {
                     drawPrinter(p);
                     p.setBrush(QColor(0x20, 0x40, 0xa0));
                     p.setPen(Qt::NoPen);
                     p.drawEllipse(QPointF(18, 6), 4.5, 4.5);
                     p.setBrush(Qt::white);
                     p.drawEllipse(QPointF(18, 6), 1.6, 1.6);
                 })),
                 &ReportPreview::printerSetup);
    print_ = add(QStringLiteral("Print"), themeIcon(QStringLiteral("document-print"), drawnIcon(drawPrinter)), &ReportPreview::print);
    bar->addSeparator();
    save_ = add(QStringLiteral("Save Report"), themeIcon(QStringLiteral("document-save"), st->standardIcon(QStyle::SP_DialogSaveButton)), &ReportPreview::saveReport);
    load_ = add(QStringLiteral("Load Report"), themeIcon(QStringLiteral("document-open"), st->standardIcon(QStyle::SP_DialogOpenButton)), &ReportPreview::loadReport);
    bar->addSeparator();
    close_ = add(QStringLiteral("&Close"), themeIcon(QStringLiteral("window-close"), st->standardIcon(QStyle::SP_DialogCloseButton)), nullptr,
                 {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_C)});
    // Connected to QWidget::close rather than through `add`, whose slot type takes no
    // bool-returning member. Going through close() also lets closeEvent refuse while saving.
    connect(close_, &QAction::triggered, this, &QWidget::close);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(close_)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The commands in the Tab order after the page, for the keyboard alone.
    for (QAction* a : bar->actions())
        if (QWidget* button = bar->widgetForAction(a); button && !a->isSeparator())
            button->setFocusPolicy(Qt::TabFocus);
}

// Replaces any earlier run with a fresh one made by the factory over the data as it is now.
// Stepping in chunks of 4096 until pageCount() reaches 2 (or the run ends) makes page 1 complete
// before the window shows it. If the run is already finished, runFinished is emitted here and the
// timer never starts.
void ReportPreview::start()
{
    run_ = makeRun_(report_);
    // The first page at once: a page is complete when the next one begins.
    while (!run_->finished() && run_->pageCount() < 2)
        run_->step(4096);
    // format() now comes from the run rather than empty_, so the view is sized again.
    relayoutView();
    updateStatus();
    updateCommands();
    if (run_->finished())
        emit runFinished();
    else
        slicer_->start();
}

// Precedence: loaded file, then run, then the empty document. The reference is valid until
// loadReportFrom or start replaces the source.
report::ReportPages& ReportPreview::pages()
{
    if (loadedPages_)
        return *loadedPages_;
    if (run_)
        return *run_;
    return emptyPages_;
}

const report::Document& ReportPreview::format() const
{
    if (loaded_)
        return *loaded_;
    return run_ ? run_->format() : empty_;
}

std::size_t ReportPreview::pageCount() const
{
    if (loaded_)
        return loaded_->pageCount();
    return run_ ? run_->pageCount() : 0;
}

// A loaded file counts as not running even if a run was left unfinished. produceSlice then stops
// the timer on its next tick.
bool ReportPreview::running() const
{
    return !loaded_ && run_ && !run_->finished();
}

QString ReportPreview::progressText() const
{
    return progressLabel_->text();
}

QString ReportPreview::pageText() const
{
    return pageLabel_->text();
}

// Compares the action's full text, including the '&' of "&Close". Returns nullptr for an unknown
// hint.
QAction* ReportPreview::command(const QString& hint) const
{
    for (QAction* a : {fit_, actual_, width_, first_, previous_, next_, last_, setup_, print_, save_, load_, close_})
        if (a->text() == hint)
            return a;
    return nullptr;
}

void ReportPreview::produceSlice()
{
    if (!running()) {
        slicer_->stop();
        return;
    }
    // Taken before stepping, so the check below knows whether the page on show was still the last
    // one.
    const std::size_t pagesBefore = pageCount();
    QElapsedTimer clock;
    clock.start();
    // The clock is checked only between steps of 16384, so a slice can run over kSliceMs by up to
    // one step.
    while (!run_->finished() && clock.elapsed() < kSliceMs)
        run_->step(1 << 14);
    // The page on show only changes while it is the one being filled.
    if (page_ + 1 >= pagesBefore)
        view_->update();
    updateStatus();
    if (run_->finished()) {
        slicer_->stop();
        // Setup, print and save depend on running(), so they are re-enabled only once the run has
        // ended.
        updateCommands();
        emit runFinished();
    }
}

void ReportPreview::updateStatus()
{
    if (run_ && !loaded_) {
        // The label is set only when update yields a text; otherwise the previous text stays.
        if (auto text = progressDisplay_.update(run_->progressPercent()))
            progressLabel_->setText(QString::fromStdString(*text));
    } else {
        progressLabel_->clear();
    }
    const std::size_t count = pageCount();
    pageLabel_->setText(count == 0 ? QString()
                                   : QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(count));
    // Example: page_ 0 with count 1 disables all four; page_ 1 with count 3 enables all four.
    first_->setEnabled(page_ > 0);
    previous_->setEnabled(page_ > 0);
    next_->setEnabled(page_ + 1 < count);
    last_->setEnabled(page_ + 1 < count);
}

void ReportPreview::updateCommands()
{
    // Only setup, print and save are gated here. Load, zoom and navigation are left as they are.
    const bool idle = !running() && !printing_ && !saving_;
    setup_->setEnabled(idle);
    print_->setEnabled(idle);
    save_->setEnabled(idle);
}

// The view as large as the page with its grey border, and at least as large
// as the room the scroll area gives it once it has decided on its scroll
// bars; never wider than that room when the page fits its width, so that
// no scroll bar appears with a few pixels of travel.
void ReportPreview::relayoutView()
{
    const QSizeF page = reportPageSizePx(format()) * zoom_;
    // The page size is rounded up to whole pixels, plus kPageMargin on each side.
    const QSize wanted(int(std::ceil(page.width())) + 2 * kPageMargin, int(std::ceil(page.height())) + 2 * kPageMargin);
    const QSize whole = scroll_->maximumViewportSize();
    const int vbar = scroll_->verticalScrollBar()->sizeHint().width();
    const int hbar = scroll_->horizontalScrollBar()->sizeHint().height();
    // A vertical bar narrows the room, which can force a horizontal bar, which shortens the room
    // and can in turn force the vertical one. Example with a viewport of 800x600, bars 15 px,
    // wanted 790x610: needV is true; needH is true since 790 > 785; room is 785x585; the view is
    // 790x610.
    bool needV = wanted.height() > whole.height();
    const bool needH = wanted.width() > whole.width() - (needV ? vbar : 0);
    needV = needV || wanted.height() > whole.height() - (needH ? hbar : 0);
    const QSize room(whole.width() - (needV ? vbar : 0), whole.height() - (needH ? hbar : 0));
    view_->resize(wanted.expandedTo(room));
    view_->update();
}

void ReportPreview::setZoom(double zoom)
{
    // Zoom is kept between 5% and 800%, whatever the viewport gives.
    zoom_ = std::clamp(zoom, 0.05, 8.0);
    relayoutView();
}

void ReportPreview::zoomToFit()
{
    zoomMode_ = ZoomMode::Fit;
    fit_->setChecked(true);
    const QSizeF page = reportPageSizePx(format());
    // One pixel beyond the margins is kept so that the page, rounded up in relayoutView, still
    // fits. Example: room 600x500 with a page of 800x1000 gives min(0.75, 0.5) = 0.5, so the
    // height decides.
    const QSizeF room = QSizeF(scroll_->maximumViewportSize()) - QSizeF(2 * kPageMargin + 1, 2 * kPageMargin + 1);
    setZoom(std::min(room.width() / page.width(), room.height() / page.height()));
}

void ReportPreview::zoomToActualSize()
{
    zoomMode_ = ZoomMode::Fixed;
    actual_->setChecked(true);
    setZoom(1.0);
}

void ReportPreview::zoomToWidth()
{
    zoomMode_ = ZoomMode::Width;
    width_->setChecked(true);
    const QSizeF page = reportPageSizePx(format());
    const QSize whole = scroll_->maximumViewportSize();
    // The width the page can take, with room for the vertical scroll bar
    // when the page at that width is taller than the window.
    const double full = whole.width() - 2 * kPageMargin;
    double zoom = full / page.width();
    // Example: page width 800 with full 1000 gives zoom 1.25. A page height of 1100 becomes 1375,
    // which is taller than the viewport, so zoom = (1000 − 15) / 800 = 1.23125 with a 15 px bar.
    if (std::ceil(page.height() * zoom) + 2 * kPageMargin > whole.height())
        zoom = (full - scroll_->verticalScrollBar()->sizeHint().width()) / page.width();
    // Whole pixels down, so that the page never needs one pixel more.
    zoom = std::floor(page.width() * zoom) / page.width();
    setZoom(zoom);
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Fit and Width follow the new viewport. Fixed keeps its zoom and only resizes the view to the
    // new room.
    if (zoomMode_ == ZoomMode::Fit)
        zoomToFit();
    else if (zoomMode_ == ZoomMode::Width)
        zoomToWidth();
    else
        relayoutView();
}

void ReportPreview::closeEvent(QCloseEvent* event)
{
    // A save in progress writes from this window's pages; it ends first.
    if (saving_) {
        // Ignoring the event keeps the window, and with it the pages, alive while the save's
        // processEvents lets the user try to close it.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void ReportPreview::showPage(std::size_t index)
{
    const std::size_t count = pageCount();
    // No pages means nothing to show; page_ stays where it is.
    if (count == 0)
        return;
    const std::size_t before = page_;
    // Out-of-range indexes clamp to the last page. Example: nextPage on page 3 of 3 asks for index
    // 3 and keeps index 2, so page_ is unchanged and nothing is announced.
    page_ = std::min(index, count - 1);
    scroll_->verticalScrollBar()->setValue(0);
    view_->update();
    updateStatus();
    // The page shown anew, by its number ("Page 2 of 3"), as a screen reader reads a page taking the focus.
    if (page_ != before) accessibility::retellFocus(view_);
}

void ReportPreview::firstPage() { showPage(0); }
// Guards the unsigned page_ against wrapping below zero.
void ReportPreview::previousPage() { showPage(page_ > 0 ? page_ - 1 : 0); }
void ReportPreview::nextPage() { showPage(page_ + 1); }
void ReportPreview::lastPage() { showPage(pageCount() > 0 ? pageCount() - 1 : 0); }

void ReportPreview::printerSetup()
{
    // Not while the run is still making pages. The dialog's range maximum is pageCount(), and at
    // least 1 so that an empty report still gives a valid range.
    if (running())
        return;
    QPrinter printer(QPrinter::HighResolution);
    applyPrinterSettings(printer, report_);
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, int(std::max<std::size_t>(1, pageCount())));
    // Choices reach report_ only on accept, so a cancelled dialog leaves the template unchanged.
    if (dialog.exec() == QDialog::Accepted)
        storePrinterChoices(printer, report_);
}

void ReportPreview::print()
{
    if (running() || printing_ || saving_)
        return;
    // Null when no output file is set and the named or default printer is not available.
    std::unique_ptr<QPrinter> printer = printerFor(report_);
    if (!printer) {
        // Nothing shows on screen; a screen reader hears why, with the
        // command that was pressed.
        accessibility::retellFocus(focusWidget(), missingPrinterReason(report_));
        return;
    }
    // The program stays usable while the job runs: this window may even be
    // closed, which cancels the job. What the job prints is its own: the
    // table as it is now in a fresh run (not the pages on screen), or the
    // loaded pages.
    std::unique_ptr<report::ReportRun> run;
    std::optional<report::Document> loaded;
    std::optional<report::DocumentPages> loadedPages;
    report::ReportPages* pages = nullptr;
    if (loaded_) {
        // The job gets its own copy of the loaded document, and its DocumentPages refers to that
        // copy rather than to loaded_.
        loaded = *loaded_;
        pages = &loadedPages.emplace(*loaded);
    } else {
        run = makeRun_(report_);
        pages = run.get();
    }
    // The settings are copied, so the job keeps the range and copies it started with.
    const report::PrinterSettings settings = report_.printer;
    // printReport runs the event loop, and closing the window deletes it. After the call, members
    // are touched only if `self` still points to the window.
    QPointer<ReportPreview> self(this);
    printing_ = true;
    updateCommands();
    printReport(*printer, settings, *pages, this);
    if (!self)
        return;
    printing_ = false;
    updateCommands();
}

} // namespace platform::qt
