/*
 * A parentless dialog window holding a 0-100 progress bar and Cancel. Pressing Cancel or trying to
 * close the window only sets cancelled_, which the running job reads through cancelled(); the
 * window itself stays open.
 */
#include "platform/qt/report/print_progress.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::qt {

PrintProgressWindow::PrintProgressWindow(QWidget* over)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("Printing progress"));
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setMinimumWidth(260);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    // The size is fixed at what the layout asks for.
    setFixedSize(sizeHint());
    if (over)
        move(over->window()->frameGeometry().center() - rect().center());
}

void PrintProgressWindow::setProgress(int percent)
{
    bar_->setValue(percent);
}

int PrintProgressWindow::progress() const
{
    return bar_->value();
}

void PrintProgressWindow::closeEvent(QCloseEvent* event)
{
    cancelled_ = true;
    // Ignoring the event keeps the window open while the job winds down.
    event->ignore();  // the job closes the window when it has stopped
}

} // namespace platform::qt
