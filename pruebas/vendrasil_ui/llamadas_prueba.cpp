/*
 * Makes three widgets run a callback that throws and checks what is left behind: no exception
 * reaches the test, and exactly one critical message carries the exception's text. The message
 * handler writes to a list shared through criticos(), and a CriticosCapturados object must be
 * alive while a case runs for the message to land there.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <functional>
#include <stdexcept>

#include "apoyo_widgets.h"
#include "vendrasil_ui/widgets.h"

namespace {

using pruebas::enviar_raton;
using vendrasil_ui::widgets::CampoLista;
using vendrasil_ui::widgets::Cifra;
using vendrasil_ui::widgets::Pasos;

QStringList& criticos() {
    // The handler is a plain function and cannot capture, so the list lives here, where both it
    // and the test can reach it.
    static QStringList mensajes;
    return mensajes;
}

void anotar_critico(QtMsgType tipo, const QMessageLogContext& /*contexto*/, const QString& texto) {
    if (tipo == QtCriticalMsg) {
        criticos() << texto;
    }
}

// Keeps Qt's critical messages for the test to read instead of failing on them.
class CriticosCapturados {
  public:
    // The list is emptied on each capture, so a case counts its own messages and not those of the
    // one before.
    CriticosCapturados() : anterior_(qInstallMessageHandler(anotar_critico)) { criticos().clear(); }
    ~CriticosCapturados() { qInstallMessageHandler(anterior_); }
    CriticosCapturados(const CriticosCapturados&) = delete;
    CriticosCapturados& operator=(const CriticosCapturados&) = delete;

  private:
    QtMessageHandler anterior_;
};

[[noreturn]] void fallar() {
    throw std::runtime_error("No se pudo releer el catálogo.");
}

// A caller's callback that throws, run from Qt's event handling or signals: the exception stops
// there and is reported, and the widget keeps working.
TEST(Llamadas, UnaExcepcionDelLlamadorNoCruzaQt) {
    const struct {
        const char* pieza;
        std::function<void()> provocar;
    } casos[] = {
        {"cifra",
         [] {
             Cifra cifra(3, "Pendientes", {.al_pulsar = fallar});
             enviar_raton(&cifra, QEvent::MouseButtonRelease, Qt::LeftButton);
         }},
        {"pasos",
         [] {
             Pasos pasos({"Uno", "Dos"}, [](int /*paso*/) { fallar(); });
             auto* fila = qobject_cast<QLabel*>(pasos.layout()->itemAt(1)->widget());
             enviar_raton(fila, QEvent::MouseButtonPress, Qt::RightButton);
         }},
        {"lista",
         [] {
             CampoLista lista("Provincia", {"Santiago"},
                              {.al_cambiar = [](const QString& /*texto*/) { fallar(); }});
             lista.escribir("Moca");
             // The new text has been stored although the change callback threw.
             EXPECT_EQ(lista.leer(), "Moca");
         }},
    };
    for (const auto& caso : casos) {
        // Built inside the loop, so the previous handler is back before the next case installs its
        // own.
        const CriticosCapturados capturados;
        EXPECT_NO_THROW(caso.provocar()) << caso.pieza;
        ASSERT_EQ(criticos().size(), 1) << caso.pieza;
        EXPECT_TRUE(criticos().first().contains("No se pudo releer el catálogo.")) << caso.pieza;
    }
}

}  // namespace
