#pragma once

// Driving the modal windows a function opens (its dialogs and message boxes) from a test: each
// window that becomes the active modal one is read, then answered, in turn.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

#include "pruebas/apoyo/conductor.h"

namespace pruebas {

// What a test saw of one modal window.
struct Visto {
    QString titulo{};
    QString texto{};  // the label of a notice, the text of a message box
    QMessageBox::Icon icono = QMessageBox::NoIcon;
    QStringList botones{};
};

using Respuesta = std::function<void(QWidget*)>;

inline Respuesta cerrar_ventana() {
    return [](QWidget* modal) { modal->close(); };
}

// Answers the modal windows that open, one answer each, in order, and keeps what it saw.
class ConductorEnSerie {
  public:
    explicit ConductorEnSerie(std::vector<Respuesta> respuestas)
        : respuestas_(respuestas.begin(), respuestas.end()) {
        QObject::connect(&reloj_, &QTimer::timeout, [this] { mirar(); });
        reloj_.start(5);
    }

    [[nodiscard]] const std::vector<Visto>& vistos() const { return vistos_; }

  private:
    void mirar() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->property("conducido").toBool()) {
            return;
        }
        modal->setProperty("conducido", true);
        vistos_.push_back(ver(modal));
        // A window nobody expected is seen and closed, so the test fails instead of hanging.
        auto respuesta = respuestas_.empty() ? cerrar_ventana() : std::move(respuestas_.front());
        if (!respuestas_.empty()) {
            respuestas_.pop_front();
        }
        respuesta(modal);
    }

    static Visto ver(QWidget* modal) {
        Visto visto{.titulo = modal->windowTitle()};
        if (auto* caja = qobject_cast<QMessageBox*>(modal)) {
            visto.texto = caja->text();
            visto.icono = caja->icon();
        } else if (auto* etiqueta = modal->findChild<QLabel*>()) {
            visto.texto = etiqueta->text();
        }
        for (auto* boton : modal->findChildren<QAbstractButton*>()) {
            if (boton->isVisible() || qobject_cast<QMessageBox*>(modal) == nullptr) {
                visto.botones << boton->text();
            }
        }
        return visto;
    }

    SinRuidoDeLaPlataforma sin_ruido_;
    std::deque<Respuesta> respuestas_;
    std::vector<Visto> vistos_;
    QTimer reloj_;
};

inline Respuesta pulsar(const QString& texto) {
    return [texto](QWidget* modal) {
        for (auto* boton : modal->findChildren<QAbstractButton*>()) {
            if (boton->text() == texto) {
                boton->click();
                return;
            }
        }
        ADD_FAILURE() << "no hay botón «" << texto.toStdString() << "»";
        modal->close();
    };
}

inline Respuesta tecla_escape() {
    return [](QWidget* modal) {
        QKeyEvent pulsada(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &pulsada);
    };
}

inline Respuesta aceptar_caja() {
    return [](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->accept(); };
}

}  // namespace pruebas
