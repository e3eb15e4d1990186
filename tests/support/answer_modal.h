#pragma once
// Answers the next modal window the way a person would: waits, while the
// code under test runs its modal loop, until a modal window is active, then
// hands it to `answer` (which clicks, presses keys, closes ...). Gives up
// after five seconds. The returned watcher can be deleted to stop waiting.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

inline QPointer<QTimer> answerNextModal(std::function<void(QWidget*)> answer)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (++*tries > 500) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start(10);
    return timer;
}
