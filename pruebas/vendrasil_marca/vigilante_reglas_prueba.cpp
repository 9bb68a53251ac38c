// The per-file rules: what each rule finds, what it lets pass, in which order, on which line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pruebas/apoyo/apoyo.h"
#include "pruebas/vendrasil_marca/impresion.h"
#include "vendrasil_marca/vigilante.h"

namespace {

namespace fs = std::filesystem;
namespace vigilante = vendrasil_marca::vigilante;

// What a finding says, without the parts that every finding of one file shares.
struct Visto {
    qsizetype linea;
    std::string tipo;
    std::string hallazgo;
    friend bool operator==(const Visto&, const Visto&) = default;
    friend std::ostream& operator<<(std::ostream& salida, const Visto& visto) {
        return salida << visto.linea << " " << visto.tipo << " " << visto.hallazgo;
    }
};

class VigilanteReglas : public ::testing::Test {
  protected:
    std::vector<vigilante::Falta> revisar(const std::string& nombre, const std::string& bytes,
                                          const vigilante::Excepciones& excepciones = {}) {
        const fs::path ruta = carpeta_ / nombre;
        pruebas::escribir_archivo(ruta, bytes);
        return vigilante::revisar_archivo(ruta, "app", excepciones);
    }
    std::vector<Visto> vistos(const std::string& nombre, const std::string& bytes) {
        std::vector<Visto> resultado;
        for (const auto& falta : revisar(nombre, bytes)) {
            resultado.push_back(
                {falta.linea, falta.tipo.toStdString(), falta.hallazgo.toStdString()});
        }
        return resultado;
    }
    // Each text, in a file of that name, gives one finding of that kind per listed text, on line 1.
    void comprobar(const std::string& nombre, const std::string& tipo,
                   const std::vector<std::pair<std::string, std::vector<std::string>>>& casos) {
        for (const auto& [texto, hallazgos] : casos) {
            std::vector<Visto> esperado;
            for (const auto& hallazgo : hallazgos) {
                esperado.push_back({1, tipo, hallazgo});
            }
            EXPECT_EQ(vistos(nombre, texto), esperado) << texto;
        }
    }
    pruebas::CarpetaTemporal carpeta_;
};

TEST_F(VigilanteReglas, Colores) {
    const std::string color = "color-fuera-de-paleta";
    const std::vector<std::pair<std::string, std::vector<Visto>>> casos = {
        {"a { color: #006666; b: #e6f0f0; }", {}},
        {"a { color: #abcdef; }", {{1, color, "#ABCDEF"}}},
        {"#1234567 #123456g #123456_ #1234567890", {}},
        {"#123456; '#123457' #123458 x\n#123459",
         {{1, color, "#123456"},
          {1, color, "#123457"},
          {1, color, "#123458"},
          {2, color, "#123459"}}},
        {"/* #111111 */ a\n/*\n#222222 */", {}},
        {"#12345\u00E9 #123456\u00B7", {{1, color, "#123456"}}},
    };
    for (const auto& [texto, esperado] : casos) {
        EXPECT_EQ(vistos("estilo.css", texto), esperado) << texto;
    }
}

TEST_F(VigilanteReglas, ElColorMuestraSuContextoTalComoEstaEscrito) {
    const auto faltas = revisar("e.css", "x {\n\t  color:   #abcdef ;  \n}");
    ASSERT_EQ(faltas.size(), 1U);
    EXPECT_EQ(faltas[0], (vigilante::Falta{
                             "app", QString::fromStdString((carpeta_ / "e.css").string()), 2,
                             "color-fuera-de-paleta", "#ABCDEF", "color: ⟦#abcdef⟧ ;", "bloquea"}));
}

TEST_F(VigilanteReglas, QueVeCadaReglaEnCpp) {
    const std::string fuente = R"~(// #111111 en un comentario, 809-234-5678
const char* a = "#222222";  // #333333
const QString doc = R"(Retirados: #444444 y 'Arial', 809-234-5678)";
const QString hoja = R"(QLabel { color: #555555; font-family: 'Arial'; } /* 809-234-5678 */)";
const char* b = "'Arial' 809-234-5678";
)~";
    EXPECT_EQ(vistos("vista.cpp", fuente),
              (std::vector<Visto>{{2, "color-fuera-de-paleta", "#222222"},
                                  {4, "color-fuera-de-paleta", "#555555"},
                                  {5, "telefono-ajeno", "809-234-5678"},
                                  {5, "fuente-ajena", "Arial"}}));
    // A raw string's opener inside a comment opens nothing: what follows is code.
    EXPECT_EQ(vistos("abre.h",
                     "// R\"(\nconst char* a = \"#222222\";\n/* R\"x( */ f(\"'Arial'\");"
                     " // )x\"\n// )\""),
              (std::vector<Visto>{{2, "color-fuera-de-paleta", "#222222"},
                                  {3, "fuente-ajena", "Arial"}}));
    // Outside C++ the same sheet is seen whole by every rule.
    EXPECT_EQ(
        vistos("hoja.qss", "QLabel { font-family: 'Arial'; } 809-234-5678"),
        (std::vector<Visto>{{1, "telefono-ajeno", "809-234-5678"}, {1, "fuente-ajena", "Arial"}}));
}

TEST_F(VigilanteReglas, Telefonos) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> casos = {
        // The brand's own number, with any prefix and separators.
        {"+1 (809) 555-0100 | 1.809.555.0100 | 8095550100", {}},
        // Example exchanges, with separators or without.
        {"809-555-1234 829 000 1234 8495551234", {}},
        // The example test admits no parenthesis between area code and exchange.
        {"(809) 555-1234", {"(809) 555-1234"}},
        {"+1 849 234 5678 y 1-829-234-5678", {"+1 849 234 5678", "1-829-234-5678"}},
        {"809\u00A0234\u20035678", {"809\u00A0234\u20035678"}},
        {"809\u180E234\u180E5678 8192345678", {}},
        {"\U0001F600\U0001F600809-234-5678", {"809-234-5678"}},
    };
    comprobar("x.js", "telefono-ajeno", casos);
}

TEST_F(VigilanteReglas, Correos) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> casos = {
        {"SOPORTE@VENDRASIL.EXAMPLE soporte@vendrasil.example", {}},
        {"x@EjEmPlo.do y@EXAMPLE.org z@dominio.test tu-correo@algo.do tucorreo@algo.do", {}},
        {"lodash@4.17.21 @scope/pkg", {}},
        {"ana@otra-empresa.com.do, luis.p+x@obras.gob.do",
         {"ana@otra-empresa.com.do", "luis.p+x@obras.gob.do"}},
        {"a@b.com.x@y.org", {"a@b.com", ".x@y.org"}},
        {"jos\u00E9@obra.do", {"jos\u00E9@obra.do"}},
    };
    comprobar("x.html", "correo-ajeno", casos);
}

TEST_F(VigilanteReglas, Fuentes) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> casos = {
        {R"('Arial', "Arial Black", 'arial')", {"Arial"}},
        {R"("Times New Roman" 'Segoe Print' 'Courier')",
         {"Times New Roman", "Segoe Print", "Courier"}},
        {R"('Segoe UI' "Bahnschrift SemiBold" 'Courier New' 'Cascadia Mono' 'Calibri')", {}},
        {R"('SEGOE UI' "Segoe UI Semibold")", {}},
        {R"("Arial"Verdana' 'Inter")", {"Arial", "Inter"}},
    };
    comprobar("x.xaml", "fuente-ajena", casos);
    const auto faltas = revisar("f.css", "font-family: 'Arial', sans-serif;");
    ASSERT_EQ(faltas.size(), 1U);
    EXPECT_EQ(faltas[0].contexto, "font-family: ⟦'Arial'⟧, sans-serif;");
    EXPECT_EQ(faltas[0].gravedad, "revisar");
}

TEST_F(VigilanteReglas, OrdenYLineas) {
    // Colours first, then line by line telephones, addresses and fonts, each by column.
    const std::string texto =
        "a\n'Arial' x@obra.do 809-234-5678\n\f\n\n\n\n\n\n#123456 #654321 'Tahoma' y@obra.do";
    const std::vector<Visto> esperado = {
        {9, "color-fuera-de-paleta", "#123456"},
        {9, "color-fuera-de-paleta", "#654321"},
        {2, "telefono-ajeno", "809-234-5678"},
        {2, "correo-ajeno", "x@obra.do"},
        {2, "fuente-ajena", "Arial"},
        {9, "correo-ajeno", "y@obra.do"},
    };
    EXPECT_EQ(vistos("a.js", texto), esperado);
    // CR LF and a lone CR each end one line; a form feed ends none.
    std::string windows = texto;
    for (auto i = windows.find('\n'); i != std::string::npos; i = windows.find('\n', i + 2)) {
        windows.replace(i, 1, "\r\n");
    }
    EXPECT_EQ(vistos("b.js", windows), esperado);
    std::string mac = texto;
    std::replace(mac.begin(), mac.end(), '\n', '\r');
    EXPECT_EQ(vistos("c.js", mac), esperado);
}

// A blanked character outside the basic plane is one blank, one UTF-16 unit shorter than it was:
// the context is still cut from the right place of the raw line, 30 characters each side.
TEST_F(VigilanteReglas, ContextoConCaracteresFueraDelPlanoBasico) {
    QString cara;
    for (int i = 0; i < 35; ++i) {
        cara += QStringLiteral("\U0001F600");
    }
    const QString linea = "/* " + cara + " */ c = \"" + cara + "#ABCDEF" + cara + "\";";
    const auto faltas = revisar("s.cpp", ("// " + cara + "\n" + linea).toStdString());
    ASSERT_EQ(faltas.size(), 1U);
    EXPECT_EQ(faltas[0].linea, 2);
    EXPECT_EQ(faltas[0].contexto, cara.right(60) + "⟦#ABCDEF⟧" + cara.left(60));
}

// A quote that the compiler takes as running to the end of its line (in a group skipped by #if 0,
// in the prose of #error and #warning) opens no comment that would hide the code after it.
TEST_F(VigilanteReglas, UnaComillaSinCierreNoEscondeElCodigoQueSigue) {
    struct Caso {
        const char* que;
        std::string fuente;
        qsizetype linea = 4;  // of the colour
    };
    const std::vector<Caso> casos = {
        {"#if 0",
         "#if 0\ndon't use this /* old\n#endif\nconst char* fondo = \"#FF0000\";\n"
         "/* nota */\n"},
        {"#if anidado y #else",
         "#if 0\n#ifdef X\nit's /*\n#endif\n#elif 0\n\"a /*\n#else\n#endif\nconst char* "
         "fondo = \"#FF0000\";\n/* nota */\n",
         9},
        {"#error",
         "#ifndef X\n#error Don't build this /* yet\n#endif\nconst char* fondo = "
         "\"#FF0000\";\n/* nota */\n"},
        {"#warning", "#warning \"no /* aún\n\n\nconst char* fondo = \"#FF0000\";\n/* nota */\n"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(vistos("fondo.cpp", caso.fuente),
                  (std::vector<Visto>{{caso.linea, "color-fuera-de-paleta", "#FF0000"}}))
            << caso.que;
    }
}

// A line of escaped quotes is read once over: with a quote that finds no closer, a reader that
// tried again after each one would take minutes over a line of this length.
TEST_F(VigilanteReglas, UnaLineaDeComillasEscapadasSeLeeEntera) {
    for (const std::string comilla : {"'", "\""}) {
        std::string linea;
        while (linea.size() < 400'000) {
            linea += comilla + "\\";
        }
        EXPECT_EQ(
            vistos("larga.cpp", linea + comilla + " /* x\nconst char* c = \"#FF0000\";\n/**/"),
            (std::vector<Visto>{{2, "color-fuera-de-paleta", "#FF0000"}}))
            << comilla;
    }
}

TEST_F(VigilanteReglas, ExcepcionesYArchivosIlegibles) {
    const auto excepciones = vigilante::leer_excepciones(
        R"({"aceptadas": [{"archivo": "x.css", "valores": ["#abcdef", "Arial"]}]})");
    EXPECT_TRUE(revisar("x.css", "#ABCDEF 'Arial'", excepciones).empty());
    EXPECT_EQ(revisar("y.css", "#ABCDEF", excepciones).size(), 1U);
    EXPECT_TRUE(vigilante::revisar_archivo(carpeta_ / "no-esta.css", "app", {}).empty());
    fs::create_directory(carpeta_ / "carpeta.css");
    EXPECT_TRUE(vigilante::revisar_archivo(carpeta_ / "carpeta.css", "app", {}).empty());
}

TEST(VigilanteTelefonoLlano, UltimasDiezCifras) {
    EXPECT_EQ(vigilante::telefono_llano("+1 (809) 555-0100"), "8095550100");
    EXPECT_EQ(vigilante::telefono_llano("12-34"), "1234");
    EXPECT_EQ(vigilante::telefono_llano(""), "");
}

}  // namespace
