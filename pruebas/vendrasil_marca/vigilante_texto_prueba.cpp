// Text preparation of the checker: comments and raw strings blanked without moving anything.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <string>
#include <vector>

#include "pruebas/vendrasil_marca/impresion.h"
#include "vendrasil_marca/vigilante.h"

namespace {

namespace vigilante = vendrasil_marca::vigilante;

QString blancos(qsizetype n) {
    return QString(n, u' ');
}

// The loops share their assertions among many rows, so que is streamed into the failure message to
// tell which row failed.
struct Caso {
    const char* que;
    QString texto;
    QString esperado;
};

TEST(VigilanteTexto, ComentariosDeCpp) {
    // Counts in esperado follow from the input. In the splice row, "// uno \" is eight characters
    // and "dos" three, so blanks come as 8 and 3 with the line break kept between them. Blanks
    // count code points: two slashes, a space and one emoji give 4, though the emoji takes two
    // UTF-16 units. The R"~( )~" wrapping lets a row hold )" without ending its own literal. A raw
    // string closes only at its own delimiter, so )" inside R"x( )x" is content, and the // after
    // it is no comment.
    const std::vector<Caso> casos = {
        {"color entre comillas y comentario", R"(a = "#123456"; // #654321)",
         R"(a = "#123456"; )" + blancos(10)},
        {"comentario de bloque en varias líneas", "a /* b\nc */ d",
         "a " + blancos(4) + "\n" + blancos(4) + " d"},
        {"el empalme sigue el comentario de línea", "// uno \\\ndos\nx",
         blancos(8) + "\n" + blancos(3) + "\nx"},
        {"el empalme entre las dos barras", "/\\\n/ c\nx", blancos(2) + "\n" + blancos(3) + "\nx"},
        {"barras dentro de una cadena", R"(u = "http://x"; // c)",
         R"(u = "http://x"; )" + blancos(4)},
        {"escapes en cadenas y caracteres", R"(a = "\"//"; b = '\''; c = '"'; // d)",
         R"(a = "\"//"; b = '\''; c = '"'; )" + blancos(4)},
        {"cadena cruda con barras", R"~(s = R"(a // b)"; // c)~",
         R"~(s = R"(a // b)"; )~" + blancos(4)},
        {"delimitador de cadena cruda", R"~(s = R"x(a )" // b)x"; // c)~",
         R"~(s = R"x(a )" // b)x"; )~" + blancos(4)},
        {"prefijos de cadenas crudas y normales",
         R"~(u8R"(//)" LR"-(//)-" u8"//" L'/' U"//" // c)~",
         R"~(u8R"(//)" LR"-(//)-" u8"//" L'/' U"//" )~" + blancos(4)},
        {"un identificador que acaba en R no es prefijo", R"~(FOOR"(" // c)~",
         R"~(FOOR"(" )~" + blancos(4)},
        {"separador de cifras", "int a = 1'0; // c'", "int a = 1'0; " + blancos(5)},
        {"separadores en hexadecimal y exponente", "x = 0x1'FF'A + 1e+1'0; // c'",
         "x = 0x1'FF'A + 1e+1'0; " + blancos(5)},
        // As the compiler reads it, a quote without its closer takes the rest of its line: what
        // follows on that line is no comment.
        {"apóstrofo suelto en #if 0", "#if 0\nit's // c\n#endif\n// d",
         "#if 0\nit's // c\n#endif\n" + blancos(4)},
        {"comilla suelta hasta el fin de línea", "\"abc /* x\n// c", "\"abc /* x\n" + blancos(4)},
        {"apóstrofo suelto con un empalme", "#error it's \\\n// c\nd // e",
         "#error it's \\\n// c\nd " + blancos(4)},
        {"los empalmes no cuentan dentro de una cadena cruda", "R\"(a\\\n// b)\" // c",
         "R\"(a\\\n// b)\" " + blancos(4)},
        {"delimitador no válido: cadena normal", R"(R"a b(x)a b" // c)",
         R"(R"a b(x)a b" )" + blancos(4)},
        {"un carácter fuera del plano básico es un blanco", QStringLiteral("// \U0001F600\nx"),
         blancos(4) + "\nx"},
        {"texto vacío", "", ""},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(vigilante::sin_comentarios_cpp(caso.texto), caso.esperado) << caso.que;
        // The suffix .hpp has to lead to the same C++ rules, so both entry points are held to one
        // expected text.
        EXPECT_EQ(vigilante::sin_comentarios(caso.texto, ".hpp"), caso.esperado) << caso.que;
    }
}

// A block comment or raw string left open gives the whole text back, including the closed line
// comment ahead of it that would otherwise be blanked. In the last text )" does not close the
// literal, because its delimiter d asks for )d".
TEST(VigilanteTexto, SinCierreElTextoVuelveIgual) {
    for (const QString texto : {"// #111111\na /* #222222", "// x\nR\"(abc", "// x\nR\"d(abc)\""}) {
        EXPECT_EQ(vigilante::sin_comentarios_cpp(texto), texto);
    }
}

TEST(VigilanteTexto, ComentariosDeLosDemasArchivos) {
    const std::vector<std::pair<QString, Caso>> casos = {
        {".js",
         {"la línea primero, luego el bloque", "a /* x // y */ b\nc */ d",
          "a " + blancos(14) + "\n" + blancos(4) + " d"}},
        {".js",
         {"la línea no conoce las cadenas", R"(u = "http://x";)", R"(u = "http:)" + blancos(5)}},
        {".css", {"solo bloques", "/* #111111 */ a // b", blancos(13) + " a // b"}},
        {".qss", {"solo bloques", "a /*\n*/", "a   \n  "}},
        {".html",
         {"marcado y bloques", "<!-- #1 -->x<style>/* #2 */</style>",
          blancos(11) + "x<style>" + blancos(8) + "</style>"}},
        {".xaml", {"solo marcado", "<!--a-->/* b */", blancos(8) + "/* b */"}},
        {".txt", {"sin patrones", "// a /* b */", "// a /* b */"}},
        {".css", {"abierto sin cerrar", "a /* b", "a /* b"}},
    };
    for (const auto& [sufijo, caso] : casos) {
        EXPECT_EQ(vigilante::sin_comentarios(caso.texto, sufijo), caso.esperado)
            << sufijo.toStdString() << ": " << caso.que;
    }
}

TEST(VigilanteTexto, ProsaYHojasDeEstilo) {
    // The flag says whether prosa keeps the raw string as a style sheet. A brace pair is enough,
    // and so is a colon followed closely by a semicolon. The last two rows pin the reach of that
    // second form: after the break and two spaces, 60 letters before the semicolon still count as
    // a sheet, 61 do not.
    const std::vector<std::pair<QString, bool>> crudas = {
        {R"~(R"(QPushButton { color: #C0FFEE; })")~", true},
        {R"~(R"(Colores retirados: #123456 y #654321)")~", false},
        {R"~(R"x(nota: algo corto;)x")~", true},
        {R"~(R"(Uso {archivo})")~", true},
        {"R\"(dato:\n  " + QString(61, u'a') + ";)\"", false},
        {"R\"(dato:\n  " + QString(60, u'a') + ";)\"", true},
    };
    for (const auto& [cruda, es_hoja] : crudas) {
        const QString texto = "s = " + cruda + ";";
        QString blanqueada = texto;
        // The prefix "s = " is four characters, so the literal fills the positions from 4 up to 4
        // plus its size, and the closing semicolon stays outside.
        for (qsizetype i = 4; i < 4 + cruda.size(); ++i) {
            // Line breaks survive the blanking, which keeps later line numbers unchanged.
            if (blanqueada[i] != u'\n') {
                blanqueada[i] = u' ';
            }
        }
        // Style sheets pass through prosa untouched and other raw strings are blanked, while
        // sin_cadenas_crudas blanks both kinds.
        EXPECT_EQ(vigilante::prosa(texto), es_hoja ? texto : blanqueada) << cruda.toStdString();
        EXPECT_EQ(vigilante::sin_cadenas_crudas(texto), blanqueada) << cruda.toStdString();
    }
}

TEST(VigilanteTexto, Lineas) {
    EXPECT_EQ(vigilante::lineas(""), QStringList{""});
    // A final line break yields one more, empty, line, and empty text yields one empty line rather
    // than none.
    EXPECT_EQ(vigilante::lineas("a\nb\n"), (QStringList{"a", "b", ""}));
    // Form feed, U+2028 and U+0085 do not split a line here, although some Unicode line splitters
    // break at them.
    EXPECT_EQ(vigilante::lineas("a\fb\u2028c\u0085d"), QStringList{"a\fb\u2028c\u0085d"});
}

TEST(VigilanteTexto, Contexto) {
    const QString linea = "01234#ABCDEF0123456789";
    // The range is half open: 5 to 12 covers the seven characters of #ABCDEF. Without a width, the
    // ten characters that follow all fit in the window.
    EXPECT_EQ(vigilante::contexto(linea, 5, 12), "01234⟦#ABCDEF⟧0123456789");
    EXPECT_EQ(vigilante::contexto(linea, 5, 12, 3), "234⟦#ABCDEF⟧012");
    // Runs of white space shrink to one blank and the ends are trimmed, yet the columns refer to
    // the line before that squeezing.
    EXPECT_EQ(vigilante::contexto(u"\t  x =  \t #ABCDEF ;  ", 10, 17), "x = ⟦#ABCDEF⟧ ;");
    // Columns and widths count code points, not UTF-16 units.
    EXPECT_EQ(vigilante::contexto(QStringLiteral("\U0001F600\U0001F600a#ABCDEFb"), 3, 10, 1),
              QStringLiteral("a⟦#ABCDEF⟧b"));
    // The mark starts at 3 in code points but at 5 in UTF-16 units. A width of 2 takes in the
    // whole emoji and the letter, without cutting a surrogate pair.
    EXPECT_EQ(vigilante::contexto(QStringLiteral("\U0001F600\U0001F600a#ABCDEF"), 3, 10, 2),
              QStringLiteral("\U0001F600a⟦#ABCDEF⟧"));
    // White space is that of the report's text: the separators 28 to 31 too, and not U+180E.
    EXPECT_EQ(vigilante::contexto(QStringLiteral("a\x1C\x1F\u00A0\u3000b\u180Ec"), 0, 1),
              QStringLiteral("⟦a⟧ b\u180Ec"));
    // U+FEFF is no white space, and it stays where it stood, first of the window or not.
    EXPECT_EQ(vigilante::contexto(QStringLiteral("\uFEFFx = \uFEFF #ABCDEF \uFEFF ;"), 7, 14),
              QStringLiteral("\uFEFFx = \uFEFF ⟦#ABCDEF⟧ \uFEFF ;"));
}

TEST(VigilanteTexto, DecodificaDejandoFueraLoQueNoEsUtf8) {
    // The rejected sequences are a stray byte, a truncated character, an overlong form, a
    // surrogate and a value above U+10FFFF; the valid text after each one must survive. Bad bytes
    // go before line endings are unified: in "\r\xFF\n" the two ends meet and become one break,
    // where the reverse order would give two. A leading byte order mark is kept. Literals are
    // split after an escape because a following hex digit such as b would be read as part of it.
    const std::vector<std::pair<std::string, QString>> casos = {
        {"a\xFF"
         "b",
         "ab"},
        {"\xE2\x82"
         "A",
         "A"},
        {"\xC0\xAF"
         "x",
         "x"},
        {"\xED\xA0\x80"
         "x",
         "x"},
        {"\xF4\x90\x80\x80"
         "x",
         "x"},
        {"uno\r\ndos\rtres\r\r\ncuatro", "uno\ndos\ntres\n\ncuatro"},
        {"\r\xFF\n", "\n"},
        {"\xEF\xBB\xBF"
         "a",
         QStringLiteral("\uFEFFa")},
        {"\xF0\x9F\x98\x80\xC3\xB1", QStringLiteral("\U0001F600ñ")},
    };
    for (const auto& [bytes, esperado] : casos) {
        EXPECT_EQ(vigilante::decodificar(bytes), esperado) << bytes;
    }
}

}  // namespace
