/*
 * Checks how an exception becomes text: its short type name, the lines of its report and the
 * frames of its trace. Two functions at global scope do the throwing, one wrapping a system error
 * in `FallaDePrueba` and one throwing directly, and the tests examine what they catch.
 */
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
        // `throw_with_nested` stores the exception being handled at that moment, so it must run
        // inside the catch block; outside it there would be no cause to report.
        std::throw_with_nested(FallaDePrueba("No se pudo guardar plano.dwg"));
    }
}

// A throw on a path the compiler judges rare, as most throws are: it must not leave the function
// the trace names.
[[gnu::noinline]] void lanzar_si_falta(const std::string& nombre);
[[gnu::noinline]] void lanzar_si_falta(const std::string& nombre) {
    if (nombre.empty()) {
        throw FallaDePrueba("falta el nombre");
    }
}

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(Errores, ElNombreDeTipoNoLlevaEspaciosDeNombres) {
    EXPECT_EQ(vendrasil_comun::nombre_de_tipo(FallaDePrueba("x")), "FallaDePrueba");
    EXPECT_EQ(vendrasil_comun::nombre_de_tipo(std::runtime_error("x")), "runtime_error");
    // What is thrown here is an unnamed library type derived from both `FallaDePrueba` and
    // `std::nested_exception`, yet the name reported must be that of the class passed in.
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
        // The five are the cause, the linking sentence, the trace heading, at least one frame and
        // the final line. It is an ASSERT because `front()` and `back()` need a list that is not
        // empty.
        ASSERT_GE(lineas.size(), 5U);
        EXPECT_THAT(lineas.front(), HasSubstr("system_error: abrir"));
        EXPECT_EQ(lineas.back(), "FallaDePrueba: No se pudo guardar plano.dwg");
        EXPECT_THAT(lineas, testing::Contains("La excepción anterior causó la siguiente:"));
        EXPECT_THAT(lineas, testing::Contains("Traza (la llamada más reciente al final):"));
        EXPECT_THAT(lineas, testing::Contains(HasSubstr("lanzar_anidada")));
    }
}

TEST(Errores, LaTrazaNombraLaFuncionQueLanzo) {
    try {
        lanzar_si_falta("");
        FAIL() << "no lanzó";
    } catch (const FallaDePrueba& error) {
        const auto marcos = error.traza();
        ASSERT_FALSE(marcos.empty());
        // The innermost frame is the last one: the raising function itself, not "??".
        EXPECT_THAT(marcos.back(), HasSubstr("lanzar_si_falta")) << testing::PrintToString(marcos);
    }
}

}  // namespace
