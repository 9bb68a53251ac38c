#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

// Ends the program once its window has been painted for the first time: the quit is queued
// behind the paint, so the whole window is drawn and flushed before the loop returns.
class AlPrimerPintado : public QObject {
  public:
    bool eventFilter(QObject* /*objeto*/, QEvent* evento) override {
        if (evento->type() == QEvent::Paint && !visto_) {
            visto_ = true;
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        }
        return false;
    }

  private:
    bool visto_ = false;
};
