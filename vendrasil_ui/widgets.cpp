#include "vendrasil_ui/widgets.h"

#include <QStyle>
#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "vendrasil_comun/errores.h"

namespace vendrasil_ui::widgets {
namespace {

template <std::size_t N>
bool pertenece(const QString& valor, const std::array<QLatin1String, N>& conjunto) {
    return std::any_of(conjunto.begin(), conjunto.end(),
                       [&valor](QLatin1String miembro) { return valor == miembro; });
}

void exigir_variante(const QString& variante) {
    if (!pertenece(variante, Boton::VARIANTES)) {
        throw std::invalid_argument("variante desconocida: '" + variante.toStdString() + "'");
    }
}

}  // namespace

void ejecutar_orden(const std::function<void()>& orden) {
    try {
        orden();
    } catch (const std::exception& excepcion) {
        qCritical("%s", vendrasil_comun::texto_de_error(excepcion).c_str());
    } catch (...) {
        qCritical("La orden de un control lanzó una excepción desconocida.");
    }
}

namespace detalle {

QString nombre_con_numero(const char* palabra, int& contador) {
    ++contador;
    return QStringLiteral("%1_%2").arg(QLatin1String(palabra)).arg(contador);
}

void marcar_propiedades(QWidget* widget, std::initializer_list<Propiedad> propiedades) {
    for (const auto& [nombre, valor] : propiedades) {
        widget->setProperty(nombre, valor);
    }
    // A widget not polished yet reads its properties when it first is: polishing it now would
    // only be done again, at a cost every label and button of a window pays at start-up.
    if (!widget->testAttribute(Qt::WA_WState_Polished)) {
        return;
    }
    QStyle* estilo = widget->style();
    estilo->unpolish(widget);
    estilo->polish(widget);
}

}  // namespace detalle

QLabel* etiqueta(const QString& texto, const QString& rol, QWidget* padre) {
    auto* rotulo = new QLabel(texto, padre);
    if (rol.isEmpty()) {
        return rotulo;
    }
    detalle::marcar(rotulo, {{"rol", rol}});
    if (pertenece(rol, ROLES_QUE_PARTEN)) {
        rotulo->setWordWrap(true);
    }
    return rotulo;
}

Boton::Boton(const QString& texto, std::function<void()> orden, const OpcionesBoton& opciones)
    : QPushButton(texto, opciones.padre) {
    exigir_variante(opciones.variante);
    detalle::marcar(
        this, {{"variante", opciones.variante},
               {"grande", opciones.grande ? QStringLiteral("true") : QStringLiteral("false")}});
    setCursor(Qt::PointingHandCursor);
    if (orden) {
        connect(this, &QPushButton::clicked, this,
                [orden = std::move(orden)] { ejecutar_orden(orden); });
    }
}

}  // namespace vendrasil_ui::widgets
