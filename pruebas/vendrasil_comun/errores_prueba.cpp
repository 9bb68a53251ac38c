#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <system_error>

#include "vendrasil_comun/errores.h"

// Outside the unnamed namespace so the trace can name it.
class FallaDePrueba : public vendrasil_comun::Error {
  public:
    using Error::Error;
};

[[noreturn]] void lanzar_anidada();
[[noreturn]] void lanzar_anidada() {
    try {
        throw std::system_error(std::make_error_code(std::errc::permission_denied), "abrir");
    } catch (...) {
        std::throw_with_nested(FallaDePrueba("No se pudo guardar plano.dwg"));
    }
}

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(Errores, ElNombreDeTipoNoLlevaEspaciosDeNombres) {
    EXPECT_EQ(vendrasil_comun::nombre_de_tipo(FallaDePrueba("x")), "FallaDePrueba");
    EXPECT_EQ(vendrasil_comun::nombre_de_tipo(std::runtime_error("x")), "runtime_error");
    try {
        lanzar_anidada();
    } catch (const std::exception& e) {
        EXPECT_EQ(vendrasil_comun::nombre_de_tipo(e), "FallaDePrueba");
    }
}

TEST(Errores, SinTrazaElInformeEsSoloLaLineaFinal) {
    EXPECT_THAT(vendrasil_comun::informe_de_error(std::logic_error("mal")),
                ElementsAre("logic_error: mal"));
    EXPECT_EQ(vendrasil_comun::texto_de_error(std::logic_error("a\nb")), "logic_error: a\nb\n");
}

TEST(Errores, ElInformeLlevaLaTrazaYLaCausaPrimero) {
    try {
        lanzar_anidada();
    } catch (const std::exception& e) {
        const auto lineas = vendrasil_comun::informe_de_error(e);
        ASSERT_GE(lineas.size(), 5U);
        EXPECT_THAT(lineas.front(), HasSubstr("system_error: abrir"));
        EXPECT_EQ(lineas.back(), "FallaDePrueba: No se pudo guardar plano.dwg");
        EXPECT_THAT(lineas, testing::Contains("La excepción anterior causó la siguiente:"));
        EXPECT_THAT(lineas, testing::Contains("Traza (la llamada más reciente al final):"));
        EXPECT_THAT(lineas, testing::Contains(HasSubstr("lanzar_anidada")));
    }
}

}  // namespace
