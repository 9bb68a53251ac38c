/*
 * Checks how installed tools are recognised from the uninstall entries of the registry, and how
 * the program file of one of them is found on disk. Most tests share an in-memory registry filled
 * by the Instalado fixture, where failures can be injected by operation, key and detail, and where
 * the number of open keys is watched. One test goes through a registry kept in files, reached by
 * the calls that take no argument. The Ejecutable tests need no registry: they build an Instalada
 * by hand over a temporary folder whose file sizes decide the answer.
 */
#include <gtest/gtest.h>

#include "hub/nucleo/instalado.h"
#include "plataforma/registro_en_memoria.h"
#include "pruebas/apoyo/apoyo.h"

namespace {

namespace instalado = hub::nucleo::instalado;
namespace reg = plataforma::registro;
using reg::Raiz;
using reg::Valor;

// Relative to a root, so the same path serves both the user's branch and the machine's.
constexpr std::string_view DESINSTALAR = R"(Software\Microsoft\Windows\CurrentVersion\Uninstall)";
using Valores = std::vector<std::pair<std::string, Valor>>;

void poner(reg::RegistroEscribible& registro, Raiz raiz, const std::string& entrada,
           const Valores& valores) {
    registro.poner_valores(raiz, std::string(DESINSTALAR) + "\\" + entrada, valores);
}

// What a test compares of an installed tool.
struct Vista {
    std::string clave;
    std::string version;
    // Held as text rather than as a path, so that expected values can be written as literals.
    std::optional<std::string> carpeta;
    std::optional<std::string> desinstalar;
    std::optional<std::string> icono;
    friend bool operator==(const Vista&, const Vista&) = default;
    // Lets a failed comparison print readable values. An absent value prints as "(nada)" and an
    // empty one as nothing, so the two can be told apart.
    friend std::ostream& operator<<(std::ostream& salida, const Vista& vista) {
        return salida << vista.clave << " " << vista.version << " "
                      << vista.carpeta.value_or("(nada)") << " "
                      << vista.desinstalar.value_or("(nada)") << " "
                      << vista.icono.value_or("(nada)");
    }
};

std::vector<Vista> vistas(const std::vector<instalado::Instalada>& instaladas) {
    std::vector<Vista> resultado;
    resultado.reserve(instaladas.size());
    for (const auto& una : instaladas) {
        resultado.push_back({una.clave(), una.version,
                             una.carpeta ? std::optional(una.carpeta->string()) : std::nullopt,
                             una.desinstalar, una.icono});
    }
    return resultado;
}

// A registry with the cases that matter, in an order unlike the catalogue's.
class Instalado : public testing::Test {
  protected:
    // Entry names are in alphabetical order, and the failure test relies on the resulting
    // positions: index 1 of the user's branch is Brelo. Adding or renaming entries changes those
    // positions and the counts in the diagnosis.
    Instalado() {
        // A foreign program: it is counted among the branch's entries but not among the house's.
        poner(registro_, Raiz::usuario_actual, "AA Edge",
              {{"DisplayName", Valor::cadena("Microsoft Edge")}});
        // The version is expected without its surrounding blanks, and a quiet command of blanks
        // counts as absent, so the ordinary uninstall command is used. The icon text is kept
        // whole, quotes and index included.
        poner(registro_, Raiz::usuario_actual, "Brelo_is1",
              {{"DisplayName", Valor::cadena("Brelo 2.0 - Vendrasil 5.4.0.0")},
               {"DisplayVersion", Valor::cadena(" 5.4.0.0 ")},
               {"InstallLocation", Valor::cadena("/opt/brelo")},
               {"DisplayIcon", Valor::cadena(R"("/opt/brelo/Brelo.exe",0)")},
               {"QuietUninstallString", Valor::cadena("  ")},
               {"UninstallString", Valor::cadena(R"("/opt/brelo/unins000.exe")")}});
        // Both commands are present, and the quiet one is expected to win.
        poner(registro_, Raiz::usuario_actual, "Dunio_a",
              {{"DisplayName", Valor::cadena("Dunio - Vendrasil 0.1.0.0")},
               {"DisplayVersion", Valor::cadena("0.1")},
               {"QuietUninstallString", Valor::cadena("/opt/dunio/unins000.exe /SILENT")},
               {"UninstallString", Valor::cadena("/opt/dunio/unins000.exe")}});
        // The accented name matches the same tool, making it a second entry for it. It stays
        // hidden while the first can be read and takes its place when that one cannot be opened.
        poner(registro_, Raiz::usuario_actual, "Dunio_b",
              {{"DisplayName", Valor::cadena("Dúnio - Vendrasil 0.2.0.0")},
               {"DisplayVersion", Valor::cadena("0.2")}});
        // Has a rival in the machine's branch. The user's entry wins as a whole: its version is
        // 2.0, and its missing folder is not filled in from the other one.
        poner(registro_, Raiz::usuario_actual, "Miravol usuario",
              {{"DisplayName", Valor::cadena("Miravol - Vendrasil 2.0.0.0")},
               {"DisplayVersion", Valor::cadena("2.0")}});
        // Neither the product key nor the name belongs to a known tool, so having a
        // VendrasilProducto value is not enough to be counted.
        poner(registro_, Raiz::usuario_actual, "Otra",
              {{"DisplayName", Valor::cadena("Nada de la casa")},
               {"VendrasilProducto", Valor::cadena("otra")}});
        // The version is a number instead of text and is expected as "3".
        poner(registro_, Raiz::usuario_actual, "Pelvo",
              {{"DisplayName", Valor::cadena("Pelvo Plús")}, {"DisplayVersion", Valor::qword(3)}});
        // An unknown product key does not rule the entry out: recognition falls back on the
        // display name. With no version value, the version is the empty string.
        poner(registro_, Raiz::usuario_actual, "Trasko por nombre",
              {{"DisplayName", Valor::cadena("Trasko - Vendrasil")},
               {"VendrasilProducto", Valor::cadena("desconocida")}});
        // The product key alone identifies it, despite the capitals and the trailing blank,
        // because the display name says nothing useful.
        poner(registro_, Raiz::usuario_actual, "ZZ producto",
              {{"DisplayName", Valor::cadena("Cualquier cosa")},
               {"VendrasilProducto", Valor::cadena("QUIMA ")}});
        poner(registro_, Raiz::maquina_local, "Miravol maquina",
              {{"DisplayName", Valor::cadena("Miravol - Vendrasil 1.0.0.0")},
               {"DisplayVersion", Valor::cadena("1.0")},
               {"InstallLocation", Valor::cadena("/opt/miravol")}});
        // The explicit length of 23 covers 16 characters, the null and the 6 after it; without it
        // the string would end at the null. The tool must still be recognised. The folder loses
        // its blanks but keeps the %ProgramFiles% variable unexpanded.
        poner(registro_, Raiz::maquina_local, "Zarvel",
              {{"DisplayName", Valor::cadena(std::string("Vendrasil Zarvel\0basura", 23))},
               {"DisplayVersion", Valor::dword(7)},
               {"InstallLocation", Valor::cadena_expandible("  %ProgramFiles%\\Zarvel  ")}});
    }

    reg::RegistroEnMemoria registro_;
};

// The list follows the catalogue, not the registry, with one item per tool. Seven found plus the
// two missing make up the nine tools of the catalogue.
TEST_F(Instalado, UnaPorHerramientaEnElOrdenDelCatalogo) {
    const std::vector<Vista> esperadas = {
        {"brelo", "5.4.0.0", "/opt/brelo", R"("/opt/brelo/unins000.exe")",
         R"("/opt/brelo/Brelo.exe",0)"},
        {"quima", "", std::nullopt, std::nullopt, std::nullopt},
        {"dunio", "0.1", std::nullopt, "/opt/dunio/unins000.exe /SILENT", std::nullopt},
        {"trasko", "", std::nullopt, std::nullopt, std::nullopt},
        {"pelvo", "3", std::nullopt, std::nullopt, std::nullopt},
        {"miravol", "2.0", std::nullopt, std::nullopt, std::nullopt},
        {"zarvel", "7", "%ProgramFiles%\\Zarvel", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(vistas(instalado::instaladas(registro_)), esperadas);
    std::vector<std::string> faltan;
    for (const auto* aplicacion : instalado::faltantes(registro_)) {
        faltan.push_back(aplicacion->clave);
    }
    EXPECT_EQ(faltan, (std::vector<std::string>{"tesmo", "velma"}));
    // Each key opened during the readings has to be closed again by now; the tests below repeat
    // this check after failures and early stops.
    EXPECT_EQ(registro_.claves_abiertas(), 0);
}

TEST_F(Instalado, ElDiagnosticoCuentaCadaEntradaDeLaCasa) {
    // Unset, USERNAME and APPDATA are answered by their counterparts here, so the report says
    // under which profile the hub runs.
    const pruebas::VariableTemporal usuario("USERNAME", std::nullopt);
    const pruebas::VariableTemporal usuario_aqui("USER", "agrimensora");
    const pruebas::VariableTemporal appdata("APPDATA", std::nullopt);
    const pruebas::VariableTemporal datos("XDG_DATA_HOME", "/datos/de/ella");
    const auto informe = instalado::diagnostico(registro_);
    // Comparing the serialised text also fixes the order of the fields. The user's branch has 9
    // entries, 7 of them the house's, since Edge and Otra are left out. Both Dunio entries count
    // here, although `instaladas` keeps only one.
    EXPECT_EQ(instalado::como_json(informe).dump(),
              R"({"plataforma":"linux","congelado":true,"usuario":"agrimensora",)"
              R"("APPDATA":"/datos/de/ella",)"
              R"("ramas":[{"rama":"HKEY_CURRENT_USER","abierta":true,"entradas":9,)"
              R"("de_la_casa":7,"error":""},{"rama":"HKEY_LOCAL_MACHINE","abierta":true,)"
              R"("entradas":2,"de_la_casa":2,"error":""}]})");
}

TEST_F(Instalado, LasFallasDelSistemaSaltanLoQueNoSePuedeLeer) {
    struct Caso {
        const char* que;
        reg::Operacion operacion;
        std::string clave;
        // Narrows the failure down: the position as text when naming an entry, the value's name
        // when reading one, and empty for opening and counting.
        std::string detalle;
        std::vector<std::string> claves;  // of `instaladas`
    };
    const std::string hkcu = "HKEY_CURRENT_USER\\" + std::string(DESINSTALAR);
    const std::string hklm = "HKEY_LOCAL_MACHINE\\" + std::string(DESINSTALAR);
    // Losing the user's branch still leaves the machine's Miravol, and losing the machine's costs
    // only Zarvel. Dunio survives the loss of its first entry thanks to the second. Quima vanishes
    // when its product value is unreadable, because its name does not identify it.
    const std::vector<Caso> casos = {
        {"rama del usuario sin abrir", reg::Operacion::abrir, hkcu, "", {"miravol", "zarvel"}},
        {"rama de la máquina sin contar",
         reg::Operacion::contar,
         hklm,
         "",
         {"brelo", "quima", "dunio", "trasko", "pelvo", "miravol"}},
        {"entrada sin nombre",
         reg::Operacion::nombrar,
         hkcu,
         "1",
         {"quima", "dunio", "trasko", "pelvo", "miravol", "zarvel"}},
        {"entrada sin abrir",
         reg::Operacion::abrir,
         hkcu + "\\Dunio_a",
         {},
         {"brelo", "quima", "dunio", "trasko", "pelvo", "miravol", "zarvel"}},
        {"valor ilegible",
         reg::Operacion::leer_valor,
         hkcu + "\\ZZ producto",
         "VendrasilProducto",
         {"brelo", "dunio", "trasko", "pelvo", "miravol", "zarvel"}},
    };
    for (const auto& caso : casos) {
        registro_.fallar_cuando(
            [&](reg::Operacion operacion, std::string_view clave, std::string_view detalle) {
                const bool es =
                    operacion == caso.operacion && clave == caso.clave && detalle == caso.detalle;
                // Zero lets the operation go ahead; another value is the system error it should
                // fail with.
                return es ? reg::ACCESO_DENEGADO : 0;
            });
        std::vector<std::string> claves;
        for (const auto& una : instalado::instaladas(registro_)) {
            claves.push_back(una.clave());
        }
        EXPECT_EQ(claves, caso.claves) << caso.que;
        EXPECT_EQ(registro_.claves_abiertas(), 0) << caso.que;
    }
    // The second Dunio entry stands in when the first cannot be opened.
    registro_.fallar_cuando([&](reg::Operacion operacion, std::string_view clave, auto) {
        return operacion == reg::Operacion::abrir && clave == hkcu + "\\Dunio_a" ? 5 : 0;
    });
    // Position 2 is Dunio, after Brelo and Quima. The key list alone could not show which of its
    // two entries was used, but the version can: 0.1 has become 0.2.
    EXPECT_EQ(instalado::instaladas(registro_)[2].version, "0.2");
}

// Sets two failures side by side: a user's branch that does not exist and a machine's branch that
// opens but cannot be counted. Each reports its own error, and `abierta` tells them apart, since
// both show zero entries.
TEST_F(Instalado, ElDiagnosticoDiceQueRamaNoSeLeyoYPorQue) {
    registro_.borrar_clave(Raiz::usuario_actual, "Software");
    registro_.fallar_cuando([](reg::Operacion operacion, std::string_view clave, auto) {
        return operacion == reg::Operacion::contar && clave.starts_with("HKEY_LOCAL_MACHINE")
                   ? reg::ACCESO_DENEGADO
                   : 0;
    });
    const auto informe = instalado::diagnostico(registro_);
    ASSERT_EQ(informe.ramas.size(), 2U);
    const auto& usuario = informe.ramas[0];
    EXPECT_FALSE(usuario.abierta);
    EXPECT_EQ(usuario.entradas, 0U);
    EXPECT_EQ(usuario.error, "NoEncontrado: HKEY_CURRENT_USER\\" + std::string(DESINSTALAR) +
                                 ": El sistema no puede encontrar el archivo especificado.");
    const auto& maquina = informe.ramas[1];
    EXPECT_TRUE(maquina.abierta);
    EXPECT_EQ(maquina.entradas, 0U);
    EXPECT_EQ(maquina.de_la_casa, 0);
    EXPECT_EQ(maquina.error, "AccesoDenegado: HKEY_LOCAL_MACHINE\\" + std::string(DESINSTALAR) +
                                 ": Acceso denegado.");
    EXPECT_TRUE(instalado::instaladas(registro_).empty());
    // With neither branch readable, all nine tools are reported missing. This list alone cannot
    // tell "not installed" from "not readable"; the diagnosis can.
    EXPECT_EQ(instalado::faltantes(registro_).size(), 9U);
    EXPECT_EQ(registro_.claves_abiertas(), 0);
}

// The walk hands over foreign entries too, Edge among them, so telling which belong to the house
// happens after it.
TEST_F(Instalado, ElRecorridoCierraLasClavesSiElConsumidorSeDetiene) {
    std::vector<std::string> nombres;
    instalado::detalle::entradas(registro_, [&](const auto& datos) {
        nombres.push_back(datos.nombre);
        EXPECT_EQ(registro_.claves_abiertas(), 1);  // the branch key alone
        // Returning false stops the walk: after the first name 1 < 2 goes on, and after the second
        // 2 < 2 does not.
        return nombres.size() < 2;
    });
    EXPECT_EQ(nombres,
              (std::vector<std::string>{"Microsoft Edge", "Brelo 2.0 - Vendrasil 5.4.0.0"}));
    EXPECT_EQ(registro_.claves_abiertas(), 0);
}

TEST(RegistroDelSistema, SeLeeDeLaCarpetaDelRegistro) {
    const pruebas::CarpetaTemporal carpeta;
    const pruebas::VariableTemporal variable("VENDRASIL_REGISTRO", carpeta.ruta().string());
    // Read once while the folder is still empty, so the later result also shows that the registry
    // is read afresh on each call.
    EXPECT_TRUE(instalado::instaladas().empty());
    reg::RegistroEnArchivos(carpeta.ruta())
        .poner_valores(Raiz::usuario_actual, std::string(DESINSTALAR) + R"(\Tesmo_is1)",
                       {{"DisplayName", Valor::cadena("Vendrasil Tesmo 1.2")},
                        {"VendrasilProducto", Valor::cadena("tesmo")}});
    // The entry has no version value and is still listed: a recognised product is enough.
    const auto instaladas = instalado::instaladas();
    ASSERT_EQ(instaladas.size(), 1U);
    EXPECT_EQ(instaladas[0].clave(), "tesmo");
    EXPECT_EQ(instalado::faltantes().size(), 8U);
    EXPECT_EQ(instalado::diagnostico().ramas[0].de_la_casa, 1);
}

// ---- The executable on disk ---------------------------------------------------------------------

class Ejecutable : public testing::Test {
  protected:
    // The content is filler; only the size matters, because it decides which executable is picked
    // from a folder.
    std::filesystem::path archivo(const std::string& nombre, std::size_t tamano) {
        auto ruta = carpeta_ / nombre;
        std::filesystem::create_directories(ruta.parent_path());
        pruebas::escribir_archivo(ruta, std::string(tamano, 'x'));
        return ruta;
    }
    // `carpeta` is relative to the temporary folder, whereas `icono` is passed on as it stands and
    // so needs the full path that `en` gives. The answer is made relative again, so expectations
    // don't depend on where the folder was created.
    std::optional<std::string> de(const std::optional<std::string>& carpeta,
                                  const std::optional<std::string>& icono) {
        instalado::Instalada instalada{*hub::nucleo::catalogo::por_clave("brelo"), "1.0",
                                       carpeta ? std::optional(carpeta_ / *carpeta) : std::nullopt,
                                       std::nullopt, icono};
        const auto ruta = instalada.ejecutable();
        return ruta ? std::optional(std::filesystem::relative(*ruta, carpeta_.ruta()).string())
                    : std::nullopt;
    }
    std::string en(const std::string& nombre) const { return (carpeta_ / nombre).string(); }

    pruebas::CarpetaTemporal carpeta_;
};

// When the icon does not name an existing .exe file, the answer falls back on the largest one in
// the folder. Grande.exe, with 500 bytes, is that fallback, so Brelo.exe, with 10, can only be the
// answer if the icon was followed.
TEST_F(Ejecutable, ElIconoNombraElProgramaSoloSiEsUnArchivoExe) {
    archivo("app/Brelo.exe", 10);
    archivo("app/Grande.exe", 500);
    // The largest file of all, so it would win if the fallback did not look at the extension.
    archivo("app/brelo.ico", 900);
    archivo("Mi,Programa/Otro.exe", 10);
    std::filesystem::create_directories(carpeta_ / "app" / "carpeta.exe");
    // An unquoted path is cut at its comma: "Mi,Programa/Otro.exe" is reduced to a path ending in
    // "Mi", which is no .exe, so the fallback applies even though the file exists.
    const std::vector<std::tuple<const char*, std::optional<std::string>, std::string>> casos = {
        {"entre comillas con índice", "\"" + en("app/Brelo.exe") + "\",0", "app/Brelo.exe"},
        {"con blancos", "  " + en("app/Brelo.exe") + "  ", "app/Brelo.exe"},
        {"un icono no es el programa", en("app/brelo.ico") + ",0", "app/Grande.exe"},
        {"una carpeta no es el programa", en("app/carpeta.exe"), "app/Grande.exe"},
        {"cortado en la coma", en("Mi,Programa/Otro.exe"), "app/Grande.exe"},
        {"borrado", en("app/Borrado.exe"), "app/Grande.exe"},
        {"vacío", "", "app/Grande.exe"},
        {"ninguno", std::nullopt, "app/Grande.exe"},
    };
    for (const auto& [que, icono, esperado] : casos) {
        EXPECT_EQ(de("app", icono), esperado) << que;
    }
}

// Without an icon, the folder alone decides. A folder that is missing, is really a file or was
// never recorded gives no answer instead of an error.
TEST_F(Ejecutable, LaCarpetaDaElMayorQueNoEsElDesinstalador) {
    archivo("una/Brelo.exe", 100);
    // Fifty times larger than the program and in capitals: uninstallers have to be recognised by
    // name regardless of case, or this one would win.
    archivo("una/UNINS000.EXE", 5000);
    archivo("una/unins000.dat", 5000);
    // Two files of 7 bytes tie, and A.EXE is expected over b.exe, so the answer does not depend on
    // the order in which the folder is listed.
    archivo("iguales/b.exe", 7);
    archivo("iguales/A.EXE", 7);
    archivo("iguales/c.exe", 3);
    archivo("solo_desinstalador/Unins001.exe", 10);
    // The only executable lies two levels down, and no answer is expected: subfolders are not
    // searched.
    archivo("sub/dentro/Brelo.exe", 10);
    archivo("no_es_carpeta", 10);
    // A directory with an .exe name must not count as a candidate, which leaves the one-byte file
    // as the answer.
    std::filesystem::create_directories(carpeta_ / "con_carpeta" / "grande.exe");
    archivo("con_carpeta/chico.exe", 1);
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> casos = {
        {"una", "una/Brelo.exe"},
        {"iguales", "iguales/A.EXE"},
        {"solo_desinstalador", std::nullopt},
        {"sub", std::nullopt},
        {"con_carpeta", "con_carpeta/chico.exe"},
        {"no_es_carpeta", std::nullopt},
        {"no_existe", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [carpeta, esperado] : casos) {
        EXPECT_EQ(de(carpeta, std::nullopt), esperado) << carpeta.value_or("(ninguna)");
    }
}

}  // namespace
