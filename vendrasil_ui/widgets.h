#pragma once

#include <QLabel>
#include <QLatin1String>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>
#include <utility>

#include "vendrasil_ui/tema.h"

// The pieces every window of the family is built from. They are stock Qt widgets that carry
// dynamic properties (rol on labels, variante and grande on buttons); the application's style
// sheet decides from those properties how each looks.
namespace vendrasil_ui::widgets {

// The roles whose labels wrap: prose that would otherwise fix the window's minimum width.
inline constexpr std::array<QLatin1String, 3> ROLES_QUE_PARTEN{
    QLatin1String("mini"), QLatin1String("ayuda"), QLatin1String("sobre-acento-tenue")};

// Runs a caller's callback from Qt's event handling or signal machinery, which an exception must
// not cross: it is reported instead.
void ejecutar_orden(const std::function<void()>& orden);

namespace detalle {

using Propiedad = std::pair<const char*, QString>;

// Sets each dynamic property in order, then has the widget's style unpolish and polish it once
// so that the sheet is resolved again. The only place that sets a dynamic property.
void marcar_propiedades(QWidget* widget, std::initializer_list<Propiedad> propiedades);

// The object name of a new container that paints its own background: the word of its class, an
// underscore and the class's counter, advanced first so that the first object is number 1.
[[nodiscard]] QString nombre_con_numero(const char* palabra, int& contador);

template <typename W>
W* marcar(W* widget, std::initializer_list<Propiedad> propiedades) {
    marcar_propiedades(widget, propiedades);
    return widget;
}

}  // namespace detalle

// A plain QLabel with the text as given; with a role it carries the property rol (and wraps for
// the prose roles), without one it carries no rol property at all. Owned by padre when given.
[[nodiscard]] QLabel* etiqueta(const QString& texto = {}, const QString& rol = {},
                               QWidget* padre = nullptr);

struct OpcionesBoton {
    QString variante = QStringLiteral("primario");
    bool grande = false;
    QWidget* padre = nullptr;
};

// A push button with a variant (one of VARIANTES) and a size mark, both as dynamic properties;
// orden, when given, runs on every click. An unknown variant fails with std::invalid_argument
// "variante desconocida: 'valor'" before anything is set on the button.
class Boton : public QPushButton {
    Q_OBJECT

  public:
    // The six the sheet styles, in its order: primario, exito, peligro, neutro, fantasma,
    // sobre-acento.
    static constexpr std::array<QLatin1String, 6> VARIANTES = tema::VARIANTES_DE_BOTON;

    explicit Boton(const QString& texto, std::function<void()> orden = {},
                   const OpcionesBoton& opciones = {});
};

}  // namespace vendrasil_ui::widgets

// The rest of the module's pieces.
#include "vendrasil_ui/widgets_campos.h"
#include "vendrasil_ui/widgets_desplazable.h"
#include "vendrasil_ui/widgets_flujo.h"
#include "vendrasil_ui/widgets_indicadores.h"
#include "vendrasil_ui/widgets_marcos.h"
#include "vendrasil_ui/widgets_modelo_data_frame.h"
#include "vendrasil_ui/widgets_modelo_tabla.h"
#include "vendrasil_ui/widgets_pasos.h"
#include "vendrasil_ui/widgets_tabla.h"
