#pragma once

// Driving a window in process: answering its modal boxes and looking at its pictures. For test
// programs that link Qt Widgets.
#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

namespace pruebas {

// The off-screen platform says, at every message box, that it cannot pass size hints on to a
// window system it does not have: noise of the test platform, let through while the object lives;
// every other Qt message goes on to the handler that fails the test.
class SinRuidoDeLaPlataforma {
  public:
    SinRuidoDeLaPlataforma() { anterior() = qInstallMessageHandler(&filtrar); }
    ~SinRuidoDeLaPlataforma() { qInstallMessageHandler(anterior()); }
    SinRuidoDeLaPlataforma(const SinRuidoDeLaPlataforma&) = delete;
    SinRuidoDeLaPlataforma& operator=(const SinRuidoDeLaPlataforma&) = delete;

  private:
    static QtMessageHandler& anterior() {
        static QtMessageHandler manejador = nullptr;
        return manejador;
    }
    static void filtrar(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
        if (!texto.contains(QLatin1String("propagateSizeHints")) && anterior() != nullptr) {
            anterior()(tipo, contexto, texto);
        }
    }
};

// Answers the next modal box that opens: a timer polls QApplication::activeModalWidget() from the
// event loop (the box's own nested loop included) and hands the box to `respuesta` once, then
// stops. The box is never answered from inside the call that opened it, as a user would not.
class Conductor {
  public:
    using Respuesta = std::function<void(QWidget* modal)>;

    explicit Conductor(Respuesta respuesta,
                       std::chrono::milliseconds plazo = std::chrono::seconds(10))
        : respuesta_(std::move(respuesta)), plazo_(plazo) {
        reloj_.start();
        temporizador_.setInterval(0);
        QObject::connect(&temporizador_, &QTimer::timeout, [this] { mirar(); });
        temporizador_.start();
    }

    Conductor(const Conductor&) = delete;
    Conductor& operator=(const Conductor&) = delete;

    // Whether a box was seen and answered.
    [[nodiscard]] bool respondio() const { return respondio_; }
    // What the answered box said, when it was a message box.
    [[nodiscard]] const QString& texto() const { return texto_; }
    [[nodiscard]] const QString& titulo() const { return titulo_; }
    // The texts of its buttons, in the box's order.
    [[nodiscard]] const QStringList& botones() const { return botones_; }

    // Presses a standard button of a message box.
    [[nodiscard]] static Respuesta pulsar(QMessageBox::StandardButton boton) {
        return [boton](QWidget* modal) {
            if (auto* caja = qobject_cast<QMessageBox*>(modal)) {
                if (auto* elegido = caja->button(boton)) {
                    elegido->click();
                    return;
                }
            }
            modal->close();
        };
    }

  private:
    void mirar() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            if (reloj_.elapsed() > plazo_.count()) {
                temporizador_.stop();
            }
            return;
        }
        temporizador_.stop();
        respondio_ = true;
        if (auto* caja = qobject_cast<QMessageBox*>(modal)) {
            texto_ = caja->text();
            titulo_ = caja->windowTitle();
            for (QAbstractButton* boton : caja->buttons()) {
                botones_ << boton->text();
            }
        }
        respuesta_(modal);
    }

    SinRuidoDeLaPlataforma sin_ruido_;
    Respuesta respuesta_;
    std::chrono::milliseconds plazo_;
    QElapsedTimer reloj_;
    QTimer temporizador_;
    bool respondio_ = false;
    QString texto_;
    QString titulo_;
    QStringList botones_;
};

// Answers, once, the modal box that opens after the one shown now: for a box whose answer opens
// another. Called from a Conductor's answer, so that its filter of the off-screen warnings stays.
inline void responder_a_la_siguiente(std::function<void(QWidget* modal)> respuesta) {
    auto* reloj = new QTimer(QCoreApplication::instance());
    const QPointer<QWidget> ahora = QApplication::activeModalWidget();
    QObject::connect(reloj, &QTimer::timeout, [reloj, ahora, respuesta = std::move(respuesta)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != ahora.data() && modal->isVisible()) {
            reloj->stop();
            reloj->deleteLater();
            respuesta(modal);
        }
    });
    reloj->start(0);
}

// Runs the event loop until `condicion` holds or `plazo` has passed; whether it held.
template <typename Condicion>
bool esperar_a(Condicion condicion, std::chrono::milliseconds plazo = std::chrono::seconds(10)) {
    QElapsedTimer reloj;
    reloj.start();
    while (!condicion()) {
        if (reloj.elapsed() > plazo.count()) {
            return condicion();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The picture of a widget as the screen would show it.
[[nodiscard]] inline QImage foto_de(QWidget* widget) {
    return widget->grab().toImage();
}

// How many pixels of `zona` are within `tolerancia` of `color` in each channel.
[[nodiscard]] inline int pixeles_de_color(const QImage& imagen, const QRect& zona,
                                          const QColor& color, int tolerancia = 8) {
    int cuantos = 0;
    const QRect dentro = zona.intersected(imagen.rect());
    for (int y = dentro.top(); y <= dentro.bottom(); ++y) {
        for (int x = dentro.left(); x <= dentro.right(); ++x) {
            const QColor visto = imagen.pixelColor(x, y);
            if (std::abs(visto.red() - color.red()) <= tolerancia &&
                std::abs(visto.green() - color.green()) <= tolerancia &&
                std::abs(visto.blue() - color.blue()) <= tolerancia) {
                ++cuantos;
            }
        }
    }
    return cuantos;
}

}  // namespace pruebas
