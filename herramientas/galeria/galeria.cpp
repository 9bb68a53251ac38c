/*
 * Builds a sample window of the interface kit and can save a picture of it. construir() stacks a
 * header, a scrolling column of cards and a footer, with one helper function for each card. The
 * window owns the widgets through Qt's parent links, so the plain pointers kept in Galeria are
 * valid only while its window lives. guardar_foto() first calls desplegar(), which enlarges the
 * window until the column needs no scrolling, and then grabs the image.
 */
#include "galeria.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace galeria {
namespace {

using namespace vendrasil_ui;  // NOLINT(google-build-using-namespace): the kit's own names
using vendrasil_ui::marco_datos::MarcoDatos;
using vendrasil_ui::widgets::Accion;
using vendrasil_ui::widgets::Fila;

const char* const VERSION_GALERIA = "1.0.0";

// The column already belongs to a widget when the helpers run, so adding the card gives it a
// parent that will delete it.
Tarjeta* tarjeta_en(QVBoxLayout* columna, const QString& titulo) {
    auto* tarjeta = new Tarjeta(titulo);
    columna->addWidget(tarjeta);
    return tarjeta;
}

// The row joins the body while still empty; widgets added to it later get the body's widget as
// parent.
QHBoxLayout* fila_en(QVBoxLayout* cuerpo) {
    auto* fila = new QHBoxLayout;
    fila->setSpacing(Espacio::SM);
    cuerpo->addLayout(fila);
    return fila;
}

void etiquetas(QVBoxLayout* columna) {
    Tarjeta* tarjeta = tarjeta_en(columna, "Etiquetas");
    for (const char* rol : {"titulo", "subtitulo", "seccion", "ayuda", "mini", "dato"}) {
        tarjeta->cuerpo()->addWidget(etiqueta(QString("Rol %1: Árbol, Ñame, Único").arg(rol), rol));
    }
    // These roles are shown on a band in the brand colour, while the ones above sit directly on
    // the card.
    for (const char* rol : {"titulo-sobre-acento", "sobre-acento", "sobre-acento-tenue"}) {
        auto* banda = new Banda({.fondo = Color::MARCA});
        banda->cuerpo()->addWidget(etiqueta(QString("Sobre el acento (%1)").arg(rol), rol));
        tarjeta->cuerpo()->addWidget(banda);
    }
}

// Returns the first button, the one made without options, so that construir() can expose it.
Boton* botones(QVBoxLayout* columna) {
    Tarjeta* tarjeta = tarjeta_en(columna, "Botones");
    QHBoxLayout* fila = fila_en(tarjeta->cuerpo());
    auto* primario = new Boton("Instalar");
    fila->addWidget(primario);
    // The variant's name serves as the button's label too, so the picture tells which is which.
    for (const char* variante : {"exito", "peligro", "neutro", "fantasma"}) {
        fila->addWidget(new Boton(variante, {}, {.variante = variante}));
    }
    // The stretch takes the spare width and keeps the buttons together on the left.
    fila->addStretch();
    QHBoxLayout* otra = fila_en(tarjeta->cuerpo());
    otra->addWidget(new Boton("Grande", {}, {.grande = true}));
    auto* apagado = new Boton("Desactivado");
    apagado->setEnabled(false);
    otra->addWidget(apagado);
    otra->addStretch();
    auto* banda = new Banda({.fondo = Color::ACENTO});
    banda->cuerpo()->addWidget(new Boton("Sobre el acento", {}, {.variante = "sobre-acento"}));
    banda->cuerpo()->addStretch();
    tarjeta->cuerpo()->addWidget(banda);
    return primario;
}

void estados(QVBoxLayout* columna) {
    Tarjeta* tarjeta = tarjeta_en(columna, "Insignias y cifras");
    QHBoxLayout* insignias = fila_en(tarjeta->cuerpo());
    for (const char* tono : {"exito", "aviso", "error", "info", "neutro"}) {
        insignias->addWidget(new Insignia(QString("Tono %1").arg(tono), tono));
    }
    insignias->addStretch();
    tarjeta->cuerpo()->addWidget(new Separador);
    QHBoxLayout* cifras = fila_en(tarjeta->cuerpo());
    // The empty handler makes this figure take a press that does nothing; the other two are given
    // none.
    cifras->addWidget(new Cifra(7, "Instaladas", {.al_pulsar = [] {}}));
    cifras->addWidget(new Separador(true));
    cifras->addWidget(new Cifra(2, "Actualizaciones", {.tono = Color::AVISO}));
    // A text takes the place of the number here, for a figure that has no data.
    cifras->addWidget(new Cifra("\u2014", "Sin datos"));
    cifras->addStretch();
}

// Returns the first notice, the only one built without naming a tone.
Aviso* avisos(QVBoxLayout* columna) {
    Tarjeta* tarjeta = tarjeta_en(columna, "Avisos");
    auto* primero = new Aviso("Hay una versión nueva de Catastro.");
    tarjeta->cuerpo()->addWidget(primero);
    tarjeta->cuerpo()->addWidget(new Aviso("Se instaló Linderos 2.1.0.", "exito"));
    tarjeta->cuerpo()->addWidget(
        new Aviso("No hay conexión: se muestra lo último conocido.", "aviso"));
    tarjeta->cuerpo()->addWidget(
        new Aviso("El instalador no está firmado por el fabricante.", "error"));
    return primero;
}

void asistente(QVBoxLayout* columna) {
    Tarjeta* tarjeta = tarjeta_en(columna, "Pasos y campos");
    QHBoxLayout* fila = fila_en(tarjeta->cuerpo());
    auto* pasos = new Pasos({"Datos del expediente", "Linderos", "Colindantes", "Revisión"});
    pasos->marcar(1, 2);
    fila->addWidget(pasos);
    auto* campos = new QVBoxLayout;
    campos->setSpacing(Espacio::MD);
    campos->addWidget(new CampoTexto(
        "Carpeta del expediente",
        {.ayuda = "Donde se guardan los planos.", .accion = Accion{"Examinar…", [] {}}}));
    auto* notas = new CampoTexto("Notas", {.multilinea = true});
    notas->escribir("Lindero norte con camino vecinal.");
    campos->addWidget(notas);
    auto* provincia = new CampoLista("Provincia", {"Santo Domingo", "Santiago", "La Vega"},
                                     {.ayuda = "Según el registro oficial."});
    provincia->avisar("No está en el registro.", "aviso");
    campos->addWidget(provincia);
    campos->addStretch();
    // The stretch factor gives the spare width to the fields; the list of steps, added with none,
    // does not compete for it.
    fila->addLayout(campos, 1);
}

void tablas(QVBoxLayout* columna) {
    Tarjeta* tarjeta = tarjeta_en(columna, "Tablas");
    auto* tabla = new Tabla(
        {{"Parcela", "parcela"}, {"Área (m²)", "area"}, {"Días", "dias"}},
        [](const Fila& fila, const QString&) {
            // Only P-104, with 104 days, passes the limit and gets the error colour; 9 and 10 give
            // an empty string.
            return fila.value("dias").toInt() > 100 ? QString(Color::ERROR) : QString();
        },
        {{"area", [](const QVariant& v) { return QString::number(v.toDouble(), 'f', 2); }}});
    // The parcel names tell text order from numeric order: as text they run P-10, P-104, P-9, and
    // by number P-9, P-10, P-104. The areas have one or two decimals at most, and the formatter
    // above always writes two, so 1520.5 becomes 1520.50.
    tabla->poner({Fila{{"parcela", "P-104"}, {"area", 1520.5}, {"dias", 104}},
                  Fila{{"parcela", "P-9"}, {"area", 310.0}, {"dias", 9}},
                  Fila{{"parcela", "P-10"}, {"area", 98.25}, {"dias", 10}}});
    // Heights are counted in rows, so they follow the row size in use: five rows' worth leaves
    // room for the header and the three rows.
    tabla->setMinimumHeight(tabla->verticalHeader()->defaultSectionSize() * 5);
    tarjeta->cuerpo()->addWidget(tabla);

    // The numbers 205 and 17 are row labels, not positions; the function given to the model below
    // picks out 17 by its label. The NaN puts a value that is not a number on show.
    auto marco = std::make_shared<MarcoDatos>(QVariantList{"Sector", "Área", "Válido"});
    marco->anadir_fila(205, {QString("Norte"), 3.5, true});
    marco->anadir_fila(17, {QString("Sur"), std::numeric_limits<double>::quiet_NaN(), false});
    auto* modelo = new ModeloDataFrame(
        marco, [](const QVariant& etiqueta) { return etiqueta.toInt() == 17 ? "error" : ""; },
        {"Sector"}, tarjeta);
    // Neither the proxy nor the view takes ownership of the model set on it, so the model and the
    // proxy both have the card as parent and go with it.
    auto* orden = new QSortFilterProxyModel(tarjeta);
    orden->setSourceModel(modelo);
    auto* vista = new QTableView;
    vista->setModel(orden);
    vista->resizeColumnsToContents();
    vista->horizontalHeader()->setStretchLastSection(true);
    vista->verticalHeader()->setDefaultSectionSize(tabla->verticalHeader()->defaultSectionSize());
    vista->setMinimumHeight(tabla->verticalHeader()->defaultSectionSize() * 4);
    tarjeta->cuerpo()->addWidget(vista);
}

Banda* pie(Ventana* ventana) {
    auto* banda = new Banda({.borde_arriba = true});
    banda->cuerpo()->addWidget(new Boton("Ajustes", {}, {.variante = "neutro"}));
    banda->cuerpo()->addStretch();
    // The handler keeps a plain pointer to the window, which is sound because the button sits
    // inside that window and cannot outlive it.
    banda->cuerpo()->addWidget(
        new Boton("Cerrar", [ventana] { ventana->close(); }, {.variante = "fantasma"}));
    return banda;
}

}  // namespace

Galeria construir() {
    Galeria galeria;
    galeria.ventana = std::make_unique<Ventana>("Galería de piezas", VERSION_GALERIA);
    galeria.cabecera = new Cabecera("Galería de piezas", "Todas las piezas del juego de interfaz");
    galeria.ventana->cuerpo()->addWidget(galeria.cabecera);
    // The column's content is built apart and put in at once, as a catalogue is repainted.
    auto* contenido = new QWidget;
    auto* piezas = new QVBoxLayout(contenido);
    piezas->setContentsMargins(Espacio::XL, Espacio::LG, Espacio::XL, Espacio::XXL);
    piezas->setSpacing(Espacio::LG);
    etiquetas(piezas);
    galeria.primario = botones(piezas);
    estados(piezas);
    galeria.aviso = avisos(piezas);
    asistente(piezas);
    tablas(piezas);
    // Spare height goes to this stretch at the end instead of spreading the cards apart.
    piezas->addStretch();
    // Takes whatever was added first, now the labels card, so etiquetas() has to stay the first
    // call for this pointer to mean the same card.
    galeria.tarjeta = qobject_cast<Tarjeta*>(piezas->itemAt(0)->widget());
    galeria.columna = new Desplazable;
    galeria.columna->poner(contenido);
    galeria.ventana->cuerpo()->addWidget(galeria.columna, 1);
    galeria.pie = pie(galeria.ventana.get());
    galeria.ventana->cuerpo()->addWidget(galeria.pie);
    return galeria;
}

void desplegar(Galeria& galeria) {
    QWidget* ventana = galeria.ventana.get();
    ventana->ensurePolished();
    // Must be set before show(): the window then goes through its layout like a visible one
    // without appearing on the screen. The attribute stays set afterwards.
    ventana->setAttribute(Qt::WA_DontShowOnScreen);
    ventana->show();
    // A few rounds settle the layout: the column's height depends on the width it is given.
    for (int ronda = 0; ronda < 5; ++ronda) {
        // Pending layout and resize events have to run first, or the sizes measured below would be
        // those of the previous round.
        QApplication::processEvents();
        const QWidget* vista = galeria.columna->viewport();
        // The scroll bar's maximum is the height that does not fit: content of 1500 pixels in a
        // view of 600 gives 900, and the window grows by that much.
        const int falta_alto = galeria.columna->verticalScrollBar()->maximum();
        // Takes the larger of what the column's content and the window itself lack in width. The
        // zero in the list keeps the window from shrinking when both fit.
        const int falta_ancho =
            std::max({0, galeria.columna->interior()->minimumSizeHint().width() - vista->width(),
                      ventana->minimumSizeHint().width() - ventana->width()});
        if (falta_alto == 0 && falta_ancho == 0) {
            break;
        }
        ventana->resize(ventana->width() + falta_ancho, ventana->height() + falta_alto);
    }
    // When the fifth round ends in a resize, no other round follows to process its events, so they
    // are handled here.
    QApplication::processEvents();
}

bool guardar_foto(Galeria& galeria, const QString& ruta) {
    desplegar(galeria);
    return galeria.ventana->grab().toImage().save(ruta, "PNG");
}

}  // namespace galeria
