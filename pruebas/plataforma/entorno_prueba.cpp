/*
 * Checks which value plataforma::variable gives for Windows names on Linux, and that a fixed
 * environment answers from its own list alone. The tests set or clear process variables through
 * VariableTemporal objects, declared before the lookups they affect.
 */
#include <gtest/gtest.h>

#include "plataforma/entorno.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

using pruebas::VariableTemporal;

TEST(Entorno, LasVariablesDeWindowsTienenSuEquivalenteEnLinux) {
    const VariableTemporal casa("HOME", "/home/ana");
    // With XDG_DATA_HOME unset, APPDATA is built from HOME, giving /home/ana/.local/share. The
    // Windows names below are cleared too, because a defined one would be returned as it stands.
    const VariableTemporal datos("XDG_DATA_HOME", std::nullopt);
    const VariableTemporal usuario("USER", "ana");
    const VariableTemporal temporal("TMPDIR", "/var/tmp");
    const VariableTemporal perfil("USERPROFILE", std::nullopt);
    const VariableTemporal appdata("APPDATA", std::nullopt);
    const VariableTemporal temp("TEMP", std::nullopt);
    const VariableTemporal tmp("TMP", std::nullopt);
    const VariableTemporal username("USERNAME", std::nullopt);

    EXPECT_EQ(plataforma::variable("USERPROFILE"), "/home/ana");
    EXPECT_EQ(plataforma::variable("APPDATA"), "/home/ana/.local/share");
    EXPECT_EQ(plataforma::variable("TEMP"), "/var/tmp");
    EXPECT_EQ(plataforma::variable("USERNAME"), "ana");
    EXPECT_EQ(plataforma::variable("VENDRASIL_NO_EXISTE"), std::nullopt);
}

TEST(Entorno, UnaVariableDefinidaSeDevuelveTalCual) {
    // Empty still counts as defined, so neither nullopt nor the path under HOME may replace it.
    const VariableTemporal appdata("APPDATA", "");
    const VariableTemporal perfil("USERPROFILE", " C:\\Users\\ana ");
    EXPECT_EQ(plataforma::variable("APPDATA"), "");
    EXPECT_EQ(plataforma::variable("USERPROFILE"), " C:\\Users\\ana ");
}

TEST(Entorno, ElEntornoFijoNoConsultaElDelProceso) {
    const VariableTemporal casa("HOME", "/home/ana");
    const auto entorno = plataforma::entorno_fijo({{"A", "1"}});
    EXPECT_EQ(entorno("A"), "1");
    EXPECT_EQ(entorno("HOME"), std::nullopt);
}

}  // namespace
