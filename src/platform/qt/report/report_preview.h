#pragma once
// The print preview of a report: the page count grows while the run walks
// the rows (in short slices on the event loop, so the window and the rest
// of the program stay responsive), and the page on show is laid out when it
// is shown, so a long register is never held laid out whole. With zoom,
// page navigation, printer setup, printing, and saving and loading of the
// pages.
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/files/file_error.h"
#include "platform/report/report_definition.h"
#include "platform/report/report_document.h"
#include "platform/report/report_pages.h"
#include "platform/report/report_progress.h"
#include "platform/report/report_run.h"

class QAction;
class QLabel;
class QScrollArea;
class QTimer;

namespace platform::qt {

class ReportPageView;

class ReportPreview : public QMainWindow {
    Q_OBJECT
public:
    // Makes a fresh run of `report` over the data as it is at that moment.
    using RunFactory = std::function<std::unique_ptr<report::ReportRun>(const report::Report& report)>;

    // `report` is the template whose printer settings and orientation
    // "Printer setup" changes; it must outlive the window.
    ReportPreview(report::Report& report, RunFactory makeRun, QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Starts the run: the first page is made at once, the rest on the
    // event loop.
    void start();

    // The pages on show: the run's, or those loaded from a page file.
    report::ReportPages& pages();
    // Page `index` as it shows (< pageCount()); holds until the next call.
    const report::Page& page(std::size_t index) { return pages().page(index); }
    const report::Document& format() const;
    std::size_t pageCount() const;
    std::size_t currentPage() const { return page_; }  // 0-based
    double zoom() const { return zoom_; }
    bool running() const;
    bool printing() const { return printing_; }
    QString progressText() const;
    QString pageText() const;
    // The command with this hint ("Zoom to fit", "Print", "&Close" ...).
    QAction* command(const QString& hint) const;

    void zoomToFit();
    void zoomToActualSize();
    void zoomToWidth();
    void showPage(std::size_t index);
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void printerSetup();
    void print();
    void saveReport();
    void loadReport();
    // What "Save Report" and "Load Report" do once a file is chosen: a name
    // ending in ".pdf" gets a PDF, any other the report's own page format.
    // The save shows its progress, with "Cancel", and the windows go on
    // painting meanwhile. A failure says why.
    [[nodiscard]] FileResult<void> saveReportTo(const QString& path);
    [[nodiscard]] FileResult<void> loadReportFrom(const QString& path);

signals:
    // Emitted once the run has made its last page.
    void runFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildCommands();
    void produceSlice();
    void updateStatus();
    void updateCommands();
    void setZoom(double zoom);
    void relayoutView();

    report::Report& report_;
    RunFactory makeRun_;
    std::unique_ptr<report::ReportRun> run_;
    std::optional<report::Document> loaded_;
    std::optional<report::DocumentPages> loadedPages_;
    report::Document empty_;
    report::DocumentPages emptyPages_{empty_};
    report::ProgressDisplay progressDisplay_;

    std::size_t page_ = 0;
    double zoom_ = 1.0;
    enum class ZoomMode { Fixed, Fit, Width } zoomMode_ = ZoomMode::Fixed;
    bool printing_ = false;
    bool saving_ = false;

    QScrollArea* scroll_ = nullptr;
    ReportPageView* view_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QTimer* slicer_ = nullptr;
    QAction *fit_ = nullptr, *actual_ = nullptr, *width_ = nullptr, *first_ = nullptr, *previous_ = nullptr,
            *next_ = nullptr, *last_ = nullptr, *setup_ = nullptr, *print_ = nullptr, *save_ = nullptr,
            *load_ = nullptr, *close_ = nullptr;
};

} // namespace platform::qt
