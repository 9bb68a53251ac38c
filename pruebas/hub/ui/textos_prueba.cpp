// The window's sentences, worked out without a widget.
#include <gtest/gtest.h>

#include "hub/nucleo/catalogo.h"
#include "hub/ui/arranque.h"
#include "hub/ui/textos.h"

namespace {

using nlohmann::ordered_json;
namespace textos = hub::ui::textos;

// The keys are given as quima, brelo and come out in alphabetical order, so two readings with the
// same tools give the same list. With none, a word fills the parentheses.
TEST(Textos, LineaDeLectura) {
    EXPECT_EQ(textos::linea_de_lectura(3, {"quima", "brelo"}),
              "lectura 3: 2 instaladas (brelo, quima)");
    EXPECT_EQ(textos::linea_de_lectura(1, {}), "lectura 1: 0 instaladas (ninguna)");
}

// The summary describes each branch, and the notice wraps it in one of two sentences. Failure to
// read the registry is told only when there are branches and none opened; one open branch, or a
// report without branches, gives the sentence about no tool being found.
TEST(Textos, ResumenYAvisoDelCero) {
    const ordered_json abiertas{
        {"ramas",
         {{{"rama", "HKEY_CURRENT_USER"}, {"abierta", true}, {"entradas", 143}, {"de_la_casa", 0}},
          {{"rama", "HKEY_LOCAL_MACHINE"},
           {"abierta", true},
           {"entradas", 310},
           {"de_la_casa", 0}}}}};
    // The second branch has neither a name nor an error, and a question mark takes the place of
    // each.
    const ordered_json cerradas{
        {"ramas",
         {{{"rama", "HKEY_CURRENT_USER"}, {"abierta", false}, {"error", "NoEncontrado: x"}},
          {{"abierta", false}}}}};
    // The error's own full stop would stand beside the notice's.
    const ordered_json con_punto{
        {"ramas",
         {{{"rama", "HKEY_CURRENT_USER"}, {"abierta", true}, {"entradas", 2}, {"de_la_casa", 0}},
          {{"rama", "HKEY_LOCAL_MACHINE"},
           {"abierta", false},
           {"error", "AccesoDenegado: HKEY_LOCAL_MACHINE: Acceso denegado."}}}}};
    struct Caso {
        ordered_json informe;
        bool guardado;
        std::string resumen;
        std::string aviso;
    };
    // The same closed report appears twice to isolate guardado: the sentence about the saved
    // diagnostic is added only when it is true. With an open branch that flag is true here and
    // leaves no mark on the text.
    const std::vector<Caso> casos{
        {abiertas, true,
         "CURRENT_USER: 143 entradas, 0 de la casa · LOCAL_MACHINE: 310 entradas, 0 de la casa",
         "No se detectó ninguna herramienta de Vendrasil instalada (CURRENT_USER: 143 entradas, 0 "
         "de la casa · LOCAL_MACHINE: 310 entradas, 0 de la casa). Pulse «Buscar actualizaciones» "
         "o «Instalar desde archivo…». Si usted sí las tiene instaladas, envíe "
         "%APPDATA%\\Vendrasil\\Hub\\hub.log a Vendrasil."},
        {cerradas, true, "CURRENT_USER: no se abrió (NoEncontrado: x) · ?: no se abrió (?)",
         "No se pudo leer el registro de Windows. CURRENT_USER: no se abrió (NoEncontrado: x) · ?: "
         "no se abrió (?). Se guardó un diagnóstico en %APPDATA%\\Vendrasil\\Hub."},
        {cerradas, false, "CURRENT_USER: no se abrió (NoEncontrado: x) · ?: no se abrió (?)",
         "No se pudo leer el registro de Windows. CURRENT_USER: no se abrió (NoEncontrado: x) · ?: "
         "no se abrió (?)."},
        {con_punto, true,
         "CURRENT_USER: 2 entradas, 0 de la casa · LOCAL_MACHINE: no se abrió (AccesoDenegado: "
         "HKEY_LOCAL_MACHINE: Acceso denegado)",
         "No se detectó ninguna herramienta de Vendrasil instalada (CURRENT_USER: 2 entradas, 0 "
         "de la casa · LOCAL_MACHINE: no se abrió (AccesoDenegado: HKEY_LOCAL_MACHINE: Acceso "
         "denegado)). Pulse «Buscar actualizaciones» o «Instalar desde archivo…». Si usted sí las "
         "tiene instaladas, envíe %APPDATA%\\Vendrasil\\Hub\\hub.log a Vendrasil."},
        {ordered_json::object(), true, "sin ramas",
         "No se detectó ninguna herramienta de Vendrasil instalada (sin ramas). Pulse «Buscar "
         "actualizaciones» o «Instalar desde archivo…». Si usted sí las tiene instaladas, envíe "
         "%APPDATA%\\Vendrasil\\Hub\\hub.log a Vendrasil."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.resumen);
        EXPECT_EQ(textos::resumen_de_ramas(caso.informe), caso.resumen);
        EXPECT_EQ(textos::aviso_de_cero(caso.informe, caso.guardado).toStdString(), caso.aviso);
    }
}

// The first argument is the program's own name and is not looked at. In these cases the first
// option found decides the mode, and options must match in case, so "--FOTO" opens the window.
TEST(Arranque, ElModoSegunLosArgumentos) {
    using hub::ui::arranque::Eleccion;
    using hub::ui::arranque::Modo;
    struct Caso {
        std::vector<std::string> argumentos;
        Eleccion eleccion;
    };
    // The word after an option is its value even when it looks like another option: "--foto
    // --diagnostico" takes a picture named "--diagnostico". A picture without a name becomes
    // hub.png, but an installation without a key has no default and gets a mode of its own. With
    // "--foto" twice, the first name, a.png, stays.
    const std::vector<Caso> casos{
        {{"hub"}, {Modo::ventana}},
        {{"hub", "--foto"}, {Modo::foto, "hub.png"}},
        {{"hub", "--foto", "--diagnostico"}, {Modo::foto, "--diagnostico"}},
        {{"hub", "x.png", "--foto", "a.png", "--foto", "b.png"}, {Modo::foto, "a.png"}},
        {{"hub", "--diagnostico", "--instalar", "miravol"}, {Modo::diagnostico}},
        {{"hub", "--instalar"}, {Modo::falta_la_clave}},
        {{"hub", "--instalar", "--foto2"}, {Modo::instalar, "--foto2"}},
        {{"hub", "--FOTO", "hub.exe"}, {Modo::ventana}},
    };
    // The comparison covers the mode and its text, so a value picked up by a mode that takes none
    // would fail too.
    for (const auto& caso : casos) {
        EXPECT_EQ(hub::ui::arranque::elegir(caso.argumentos), caso.eleccion)
            << caso.argumentos.back();
    }
}

}  // namespace
