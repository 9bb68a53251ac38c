// The diagnosis file: its exact bytes and its folder.
#include <gtest/gtest.h>

#include "hub/nucleo/diagnostico.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

namespace diagnostico = hub::nucleo::diagnostico;
using nlohmann::ordered_json;

// ordered_json keeps the order of insertion, which the exact comparison needs; the plain json type
// would sort the keys. The byte FF is not valid UTF-8 and comes out as U+FFFD instead of making
// the dump throw. Control characters are still escaped, and empty lists and objects stay on one
// line.
TEST(Diagnostico, ElTextoEsJsonSangradoConCrLfYSinEscaparLoQueNoEsAscii) {
    ordered_json informe{{"plataforma", "linux"},
                         {"congelado", true},
                         {"usuario", "Íñigo \"el\" \\ \t\x01"},
                         {"APPDATA", std::string("C:\\Datos\xff")},
                         {"ramas", {{{"rama", "HKEY_CURRENT_USER"}, {"entradas", 143}}}},
                         {"instaladas", ordered_json::array()},
                         {"red", ordered_json::object()}};
    EXPECT_EQ(diagnostico::como_texto(informe),
              "{\r\n"
              "  \"plataforma\": \"linux\",\r\n"
              "  \"congelado\": true,\r\n"
              "  \"usuario\": \"Íñigo \\\"el\\\" \\\\ \\t\\u0001\",\r\n"
              "  \"APPDATA\": \"C:\\\\Datos\xEF\xBF\xBD\",\r\n"
              "  \"ramas\": [\r\n"
              "    {\r\n"
              "      \"rama\": \"HKEY_CURRENT_USER\",\r\n"
              "      \"entradas\": 143\r\n"
              "    }\r\n"
              "  ],\r\n"
              "  \"instaladas\": [],\r\n"
              "  \"red\": {}\r\n"
              "}");
}

TEST(Diagnostico, LaCarpetaSegunAppdata) {
    const pruebas::CarpetaTemporal casa;
    // HOME and XDG_DATA_HOME point to different places, so the resulting path shows which of them
    // was used.
    const pruebas::VariableTemporal home("HOME", casa.ruta().string());
    const pruebas::VariableTemporal xdg("XDG_DATA_HOME", (casa / "xdg").string());
    {
        // Each block holds its own APPDATA, so one case ends before the next sets the variable
        // again.
        const pruebas::VariableTemporal appdata("APPDATA", (casa / "ad").string());
        EXPECT_EQ(diagnostico::carpeta(), casa / "ad" / "Vendrasil" / "Hub");
        const auto archivo = diagnostico::guardar({{"a", 1}});
        // The saved file ends with a CR LF that como_texto does not add.
        EXPECT_EQ(pruebas::leer_archivo(archivo), "{\r\n  \"a\": 1\r\n}\r\n");
    }
    {
        // Defined but empty: beside the hub log, never under the current folder.
        const pruebas::VariableTemporal appdata("APPDATA", "");
        EXPECT_EQ(diagnostico::carpeta(), casa / "Vendrasil" / "Hub");
    }
    {
        // Unset: the platform's counterpart of APPDATA.
        const pruebas::VariableTemporal appdata("APPDATA", std::nullopt);
        EXPECT_EQ(diagnostico::carpeta(), casa / "xdg" / "Vendrasil" / "Hub");
    }
}

TEST(Diagnostico, UnaCarpetaQueNoSePuedeCrearEsUnErrorDelSistema) {
    const pruebas::CarpetaTemporal casa;
    pruebas::escribir_archivo(casa / "archivo", "x");
    // APPDATA names a regular file, so no folder can be created under it, whatever the user's
    // permissions. The error must reach the caller, unlike in the log, where a failed write is
    // silent.
    const pruebas::VariableTemporal appdata("APPDATA", (casa / "archivo").string());
    EXPECT_THROW(static_cast<void>(diagnostico::guardar({{"a", 1}})), std::system_error);
}

}  // namespace
