/*
 * Pins down the filter that keeps file paths and personal data out of log messages, using tables
 * of a message and the text that may be written. The results show the order of work: paths are
 * replaced first, and what remains is then searched for words that announce personal data. The
 * tables go through comprobar, which compares limpio's result exactly; the last test calls two
 * smaller functions directly.
 */
#include <gtest/gtest.h>

#include "vendrasil_comun/registro.h"

namespace {

namespace registro = vendrasil_comun::registro;
using registro::detalle::limpio;

struct Caso {
    std::string mensaje;
    std::string escrito;
};

void comprobar(const std::vector<Caso>& casos) {
    for (const auto& caso : casos) {
        EXPECT_EQ(limpio(caso.mensaje), caso.escrito) << caso.mensaje;
    }
}

// A path whose short extension is followed by a blank or the end keeps that extension and the text
// after it. Otherwise the cut runs to the end of the message, so "plano.dwg: formato viejo" goes
// entirely. Two paths in one message are taken as one, from the first drive letter to the last
// extension.
TEST(FiltroDePrivacidad, TablaDeMensajes) {
    // A word such as Teléfono or RNC costs the whole message, unless a colon comes before the
    // value: then the label stays. In the propietario and telefono.txt rows the word sits inside
    // the path, which is gone before the search.
    comprobar({
        {"Guardado en C:\\Obras\\Cliente\\informe final.PDF listo para enviar",
         "Guardado en (archivo .pdf omitido) listo para enviar"},
        {"Sin acceso a C:\\Obras\\Cliente\\Mediciones; se usa la copia",
         "Sin acceso a (carpeta omitida)"},
        {"Ruta D:/datos/mapa.shp ok", "Ruta (archivo .shp omitido) ok"},
        {"Copiando C:\\a\\x.txt a D:\\b\\y.xlsx", "Copiando (archivo .xlsx omitido)"},
        {"Error en C:\\Obras\\plano.dwg: formato viejo", "Error en (carpeta omitida)"},
        {"Guardado en C:\\Obras\\plano.dwg.", "Guardado en (carpeta omitida)"},
        {"Respaldo C:\\Obras\\copia.backup", "Respaldo (carpeta omitida)"},
        {"Comprimido C:\\Obras\\paquete.tar.gz", "Comprimido (archivo .gz omitido)"},
        {"Unidad C:\\ llena", "Unidad (carpeta omitida)"},
        {"Cédula: 001-0000000-0", "Cédula: (dato omitido)"},
        {"Teléfono del propietario 000", "(mensaje con dato de una persona omitido)"},
        {"RNC inválido", "(mensaje con dato de una persona omitido)"},
        {"contactos cargados: 3", "contactos cargados: (dato omitido)"},
        {"Abriendo C:\\Clientes\\propietario\\x.pdf", "Abriendo (archivo .pdf omitido)"},
        {"Hora 10:30 C:\\x\\telefono.txt", "Hora 10:30 (archivo .txt omitido)"},
        {"Falta area_neta", "Falta area_neta"},
    });
}

TEST(FiltroDePrivacidad, ReglasDeLasRutas) {
    // A file that may be named keeps its name behind an ellipsis, so leer_telefono.cpp still
    // reaches the word search and costs the whole message. A file name ends at the first short
    // extension with a blank after it: informe.v2 final.pdf is cut after .v2.
    comprobar({
        // A quoted path ends at its closing quote.
        {"Abriendo \"C:\\Obras\\plano.dwg\" ahora", "Abriendo \"(archivo .dwg omitido)\" ahora"},
        {"Leyendo \\\\servidor\\obras\\cliente.xlsx", "Leyendo (archivo .xlsx omitido)"},
        {"Nombre C:\\x\\a.b.c", "Nombre (archivo .c omitido)"},
        {"Nombre C:\\x\\informe.v2 final.pdf", "Nombre (archivo .v2 omitido) final.pdf"},
        // The program's own files and source files may be named.
        {"Leyendo C:\\Users\\ana\\Vendrasil\\Preferencias.JSON",
         "Leyendo \u2026\\Preferencias.JSON"},
        {"  File \"C:\\src\\vendrasil\\generar.cpp\", line 12, in armar",
         "  File \"\u2026\\generar.cpp\", line 12, in armar"},
        {"Fallo en C:\\src\\leer_telefono.cpp", "(mensaje con dato de una persona omitido)"},
        {"Paso 2: C:\\src\\telefono.cpp", "Paso 2: (dato omitido)"},
        // In a web address the letter before "://" and the colon read as a drive.
        {"Descargando https://servidor.example/archivo.zip",
         "Descargando http(archivo .zip omitido)"},
        {"TELÉFONO DEL CLIENTE", "(mensaje con dato de una persona omitido)"},
        {"", ""},
    });
}

// Absolute paths of this platform carry client names just as drive paths do.
TEST(FiltroDePrivacidad, RutasDeEstaPlataforma) {
    // An ASCII quote ends a path, but the closing sign of «», “”, backticks or braces is read as
    // part of it, so no extension is recognised and the rest of the message goes too. The slash in
    // 3/4, km/h or +/- starts no path.
    comprobar({
        {"Guardado en /home/ana/Clientes/Pérez/plano.dwg listo",
         "Guardado en (archivo .dwg omitido) listo"},
        {"Sin acceso a ~/Clientes/Pérez", "Sin acceso a (carpeta omitida)"},
        {"Abriendo /home/ana/Clientes/propietario/x.pdf", "Abriendo (archivo .pdf omitido)"},
        {"/srv/obras/García", "(carpeta omitida)"},
        {"Abriendo '/tmp/x.txt' ya", "Abriendo '(archivo .txt omitido)' ya"},
        {"Leyendo //servidor/obras/cliente.xlsx", "Leyendo (archivo .xlsx omitido)"},
        {"Leyendo /opt/vendrasil/src/generar.cpp", "Leyendo \u2026\\generar.cpp"},
        {"Proporción 3/4 en km/h", "Proporción 3/4 en km/h"},
        {"dividir 10 / 2", "dividir 10 / 2"},
        {"opcion=/\\\\servidor\\x.txt", "opcion=(archivo .txt omitido)"},
        // However the path is set off from the words around it, the client's name goes.
        {"Abriendo «/home/ana/Pérez/plano.dwg» ya", "Abriendo «(carpeta omitida)"},
        {"Abriendo “/home/ana/Pérez”", "Abriendo “(carpeta omitida)"},
        {"Abriendo `/home/ana/Pérez/x.txt`", "Abriendo `(carpeta omitida)"},
        {"Datos {/home/ana/Pérez/x.txt}", "Datos {(carpeta omitida)"},
        {"Copia 2:/home/ana/Pérez/x.txt", "Copia 2:(archivo .txt omitido)"},
        {"Margen +/- 0.5 m", "Margen +/- 0.5 m"},
    });
}

TEST(FiltroDePrivacidad, OtrosValoresSeLimpianEnSuFormaDeTexto) {
    EXPECT_EQ(limpio(42), "42");
    EXPECT_EQ(limpio(2.5), "2.5");
    EXPECT_EQ(limpio(std::string("C:\\x\\y.txt")), "(archivo .txt omitido)");
}

TEST(FiltroDePrivacidad, SinTildesQuitaSoloLasMarcas) {
    EXPECT_EQ(registro::detalle::sin_tildes("Cédula Ñandú ÜBER"), "Cedula Nandu UBER");
    // sin_rutas deals with paths alone, so Cédula stays in the text with its accent.
    EXPECT_EQ(registro::sin_rutas("Cédula C:\\x"), "Cédula (carpeta omitida)");
}

}  // namespace
