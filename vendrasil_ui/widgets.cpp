#include "vendrasil_ui/widgets.h"

#include <QEvent>
#include <QFont>
#include <QMargins>
#include <QSize>
#include <QStyle>
#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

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

// A label that remembers the heights it measured. Layouts ask a wrapped label for its height at
// one width many times over (for the minimum and the preferred size, at every level of nesting),
// and each ask lays the whole text out and shapes it again; a window of prose labels spent most
// of its start-up there. A height is reused only while everything it was measured from is the
// same, and any change of font, style or palette forgets them all.
class EtiquetaQueRecuerda final : public QLabel {
  public:
    using QLabel::QLabel;

    [[nodiscard]] int heightForWidth(int ancho) const override {
        const Forma ahora = forma();
        for (const Medida& medida : medidas_) {
            if (medida.ancho == ancho && medida.forma == ahora) {
                return medida.alto;
            }
        }
        const int alto = QLabel::heightForWidth(ancho);
        if (medidas_.size() >= MEDIDAS_RECORDADAS) {
            medidas_.erase(medidas_.begin());
        }
        medidas_.push_back({ancho, ahora, alto});
        return alto;
    }

  protected:
    void changeEvent(QEvent* evento) override {
        medidas_.clear();
        QLabel::changeEvent(evento);
    }

  private:
    // What a label's height at a given width is computed from.
    struct Forma {
        QString texto;
        Qt::TextFormat formato;
        Qt::Alignment alineacion;
        bool parte;
        QFont fuente;
        int margen;
        int sangria;
        int marco;
        QMargins margenes;
        QSize minimo;
        Qt::LayoutDirection direccion;
        const QWidget* companero;
        bool con_imagen;
        bool operator==(const Forma&) const = default;
    };
    struct Medida {
        int ancho;
        Forma forma;
        int alto;
    };
    // A layout pass asks for a handful of widths; the oldest goes first.
    static constexpr std::size_t MEDIDAS_RECORDADAS = 4;

    [[nodiscard]] Forma forma() const {
        return {text(),
                textFormat(),
                alignment(),
                wordWrap(),
                font(),
                margin(),
                indent(),
                frameWidth(),
                contentsMargins(),
                minimumSize(),
                layoutDirection(),
                buddy(),
                !pixmap().isNull()};
    }

    mutable std::vector<Medida> medidas_;
};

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
    auto* rotulo = new EtiquetaQueRecuerda(texto, padre);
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
