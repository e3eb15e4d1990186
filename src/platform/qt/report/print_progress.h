#pragma once
// The small window that stays on top while a report goes to the printer:
// a progress bar and "Cancel", which stops the job. It blocks nothing: the
// program stays usable while it shows.
#include <QWidget>

class QProgressBar;
class QPushButton;

namespace platform::qt {

class PrintProgressWindow : public QWidget {
    Q_OBJECT
public:
    // Shown over `over`'s window, but not owned by it: the job that shows it
    // may outlive that window.
    explicit PrintProgressWindow(QWidget* over = nullptr);

    void setProgress(int percent);
    int progress() const;
    bool cancelled() const { return cancelled_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

} // namespace platform::qt
