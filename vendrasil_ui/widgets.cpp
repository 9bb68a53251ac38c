#include "vendrasil_ui/widgets.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMargins>
#include <QSize>
#include <QStyle>
#include <QTextDocument>
#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "vendrasil_comun/errores.h"
#include "vendrasil_ui/widgets_texto_medido.h"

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

// A label that measures its text cheaply. Layouts ask a wrapped label for its size at many widths
// (for the minimum and the preferred size, at every level of nesting), and QLabel lays the whole
// text out and shapes it again at each: a window of prose labels spent most of its start-up
// there. This one keeps, for plain wrapped text, the text shaped once and measures it at every
// width as QLabel does; a label it cannot measure so is measured by QLabel, and the heights are
// remembered in both cases. Everything is forgotten when anything it measured from changes.
class EtiquetaQueRecuerda final : public QLabel {
  public:
    using QLabel::QLabel;

    [[nodiscard]] QSize sizeHint() const override {
        ensurePolished();
        return medible() ? tamanos().deseado : QLabel::sizeHint();
    }

    [[nodiscard]] QSize minimumSizeHint() const override {
        ensurePolished();
        return medible() ? tamanos().minimo : QLabel::minimumSizeHint();
    }

    [[nodiscard]] int heightForWidth(int ancho) const override {
        const bool propio = medible();
        for (const Medida& medida : medidas_) {
            if (medida.ancho == ancho) {
                return medida.alto;
            }
        }
        const int alto = propio ? tamano_para(ancho).height() : QLabel::heightForWidth(ancho);
        if (medidas_.size() >= MEDIDAS_RECORDADAS) {
            medidas_.erase(medidas_.begin());
        }
        medidas_.push_back({ancho, alto});
        return alto;
    }

  protected:
    void changeEvent(QEvent* evento) override {
        olvidar();
        QLabel::changeEvent(evento);
    }

  private:
    // What a label's sizes are computed from.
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
        QSize maximo;
        Qt::LayoutDirection direccion;
        Qt::LayoutDirection direccion_de_la_aplicacion;
        Qt::TextInteractionFlags interaccion;
        const QWidget* companero;
        bool con_imagen;
        bool operator==(const Forma&) const = default;
    };
    struct Medida {
        int ancho;
        int alto;
    };
    struct Tamanos {
        QSize deseado;
        QSize minimo;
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
                maximumSize(),
                layoutDirection(),
                QGuiApplication::layoutDirection(),
                textInteractionFlags(),
                buddy(),
                !pixmap().isNull()};
    }

    void olvidar() const {
        forma_.reset();
        medidas_.clear();
        tamanos_.reset();
        texto_.reset();
    }

    // Brings the remembered measures up to the label as it is now; tells whether the text is
    // measured here: plain wrapped text that QLabel lays out alone, left-to-right from the top
    // left (the alignments whose bounding box is the text's own size).
    [[nodiscard]] bool medible() const {
        Forma ahora = forma();
        if (forma_ != ahora) {
            olvidar();
            if (es_medible(ahora)) {
                texto_ = std::make_unique<TextoMedido>(ahora.texto, ahora.fuente);
            }
            forma_ = std::move(ahora);
        }
        return texto_ != nullptr;
    }

    [[nodiscard]] static bool es_medible(const Forma& forma) {
        const bool plano = forma.formato == Qt::PlainText ||
                           (forma.formato == Qt::AutoText && !Qt::mightBeRichText(forma.texto));
        const Qt::TextInteractionFlags con_cursor =
            Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
        const Qt::Alignment desplazada = Qt::AlignRight | Qt::AlignBottom | Qt::AlignJustify;
        return forma.parte && plano && !forma.con_imagen && !(forma.interaccion & con_cursor) &&
               !(QStyle::visualAlignment(Qt::LeftToRight, forma.alineacion) & desplazada) &&
               forma.direccion_de_la_aplicacion == Qt::LeftToRight &&
               TextoMedido::sabe_medir(forma.texto);
    }

    [[nodiscard]] const Tamanos& tamanos() const {
        if (!tamanos_) {
            const QSize deseado = tamano_para(-1);
            tamanos_ = Tamanos{deseado,
                               {tamano_para(0).width(),
                                std::min(tamano_para(QWIDGETSIZE_MAX).height(), deseado.height())}};
        }
        return *tamanos_;
    }

    // The label's size at a width (its preferred size for -1), reckoned as QLabel reckons it: the
    // text's box plus margin, indent and contents margins, and a preferred width that narrows a
    // short text to a half or a quarter of eighty average letters.
    [[nodiscard]] QSize tamano_para(int ancho) const {
        if (minimumWidth() > 0) {
            ancho = std::max(ancho, minimumWidth());
        }
        const QFontMetrics metricas = fontMetrics();
        const QMargins margenes = contentsMargins();
        int extra_h = 2 * margin();
        int extra_v = extra_h;
        const int sangria = indent() < 0 && frameWidth() != 0
                                ? metricas.horizontalAdvance(u'x') - 2 * margin()
                                : indent();
        if (sangria > 0) {
            const Qt::Alignment alineacion = QStyle::visualAlignment(Qt::LeftToRight, alignment());
            extra_h += (alineacion & (Qt::AlignLeft | Qt::AlignRight)) ? sangria : 0;
            extra_v += (alineacion & (Qt::AlignTop | Qt::AlignBottom)) ? sangria : 0;
        }
        const bool preferido = ancho < 0;
        if (preferido) {
            ancho = std::min(metricas.averageCharWidth() * 80, maximumWidth());
        }
        ancho -= extra_h + margenes.left() + margenes.right();
        QSize caja = texto_->en(ancho);
        if (preferido && caja.height() < 4 * metricas.lineSpacing() && caja.width() > ancho / 2) {
            caja = texto_->en(ancho / 2);
        }
        if (preferido && caja.height() < 2 * metricas.lineSpacing() && caja.width() > ancho / 4) {
            caja = texto_->en(ancho / 4);
        }
        return (caja + QSize(extra_h + margenes.left() + margenes.right(),
                             extra_v + margenes.top() + margenes.bottom()))
            .expandedTo(minimumSize());
    }

    mutable std::optional<Forma> forma_;
    mutable std::vector<Medida> medidas_;
    mutable std::optional<Tamanos> tamanos_;
    mutable std::unique_ptr<TextoMedido> texto_;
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
