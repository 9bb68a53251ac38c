/*
 * Checks that the kit's entry header hands on its modules' own names, not look-alikes, and that
 * three other names cannot be reached through it. Types are compared at compile time, so a
 * mismatch stops the build; functions and constants are compared by address when the test runs.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "vendrasil_ui/vendrasil_ui.h"

// Fall-backs found only when the kit's entry does not offer a name of its own.
namespace sonda {
struct NoOfrecido {};
// A C-style variadic parameter ranks last in overload resolution, so any other viable candidate
// wins the call. The return type then tells which one was picked. The calls sit inside `decltype`
// and are not evaluated, so these functions need no bodies.
NoOfrecido escalar(...);
NoOfrecido poner_en_castellano(...);
NoOfrecido sitio_para_las_tildes(...);
}  // namespace sonda

namespace desde_la_entrada {
using namespace vendrasil_ui;  // NOLINT(google-build-using-namespace)
using namespace sonda;         // NOLINT(google-build-using-namespace)
using EscalarVisto = decltype(escalar(10));
using CastellanoVisto = decltype(poner_en_castellano(nullptr));
using TildesVisto = decltype(sitio_para_las_tildes(QString(), 1.0));
}  // namespace desde_la_entrada

namespace {

namespace ui = vendrasil_ui;

// Had the entry offered an `escalar` that takes 10, `EscalarVisto` would be that function's return
// type and the build would fail here.
static_assert(std::is_same_v<desde_la_entrada::EscalarVisto, sonda::NoOfrecido>);
static_assert(std::is_same_v<desde_la_entrada::CastellanoVisto, sonda::NoOfrecido>);
static_assert(std::is_same_v<desde_la_entrada::TildesVisto, sonda::NoOfrecido>);

// `is_same_v` holds for an alias or a using-declaration but fails for a derived or duplicated
// class, so objects can pass freely between code using either name.
static_assert(std::is_same_v<ui::Color, ui::escala::Color>);
static_assert(std::is_same_v<ui::Espacio, ui::escala::Espacio>);
static_assert(std::is_same_v<ui::Fuente, ui::escala::Fuente>);
static_assert(std::is_same_v<ui::Ventana, ui::tema::Ventana>);
static_assert(std::is_same_v<ui::Dialogo, ui::tema::Dialogo>);
static_assert(std::is_same_v<ui::Boton, ui::widgets::Boton>);
static_assert(std::is_same_v<ui::Banda, ui::widgets::Banda>);
static_assert(std::is_same_v<ui::Cabecera, ui::widgets::Cabecera>);
static_assert(std::is_same_v<ui::Cifra, ui::widgets::Cifra>);
static_assert(std::is_same_v<ui::Tarjeta, ui::widgets::Tarjeta>);
static_assert(std::is_same_v<ui::CampoTexto, ui::widgets::CampoTexto>);
static_assert(std::is_same_v<ui::CampoLista, ui::widgets::CampoLista>);
static_assert(std::is_same_v<ui::Pasos, ui::widgets::Pasos>);
static_assert(std::is_same_v<ui::Insignia, ui::widgets::Insignia>);
static_assert(std::is_same_v<ui::Aviso, ui::widgets::Aviso>);
static_assert(std::is_same_v<ui::Separador, ui::widgets::Separador>);
static_assert(std::is_same_v<ui::Desplazable, ui::widgets::Desplazable>);
static_assert(std::is_same_v<ui::Tabla, ui::widgets::Tabla>);
static_assert(std::is_same_v<ui::ModeloTabla, ui::widgets::ModeloTabla>);
static_assert(std::is_same_v<ui::ModeloDataFrame, ui::widgets::ModeloDataFrame>);

TEST(EntradaDelKit, LlevaSuVersionYLasMismasFuncionesQueSusModulos) {
    // The literal has to change together with the kit's version.
    EXPECT_EQ(ui::VERSION, "2.3.0");
    // A forwarding wrapper would behave alike yet have another address, so this demands the same
    // function.
    EXPECT_EQ(&ui::factor, &ui::escala::factor);
    EXPECT_EQ(&ui::fijar_factor, &ui::escala::fijar_factor);
    EXPECT_EQ(&ui::aplicar, &ui::tema::aplicar);
    EXPECT_EQ(&ui::reaplicar, &ui::tema::reaplicar);
    EXPECT_EQ(&ui::hoja_de_estilos, &ui::tema::hoja_de_estilos);
    EXPECT_EQ(&ui::etiqueta, &ui::widgets::etiqueta);
    // A constant redefined with an equal value would still be another object and fail here.
    EXPECT_EQ(&ui::RADIO, &ui::escala::RADIO);
    EXPECT_EQ(&ui::FACTOR_MINIMO, &ui::escala::FACTOR_MINIMO);
    EXPECT_EQ(&ui::FACTOR_MAXIMO, &ui::escala::FACTOR_MAXIMO);
    EXPECT_EQ(&ui::ROL_ORDEN, &ui::widgets::ROL_ORDEN);
}

}  // namespace
