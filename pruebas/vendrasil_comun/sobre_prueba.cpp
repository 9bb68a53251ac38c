/*
 * Tests the signed envelope: reading JSON, writing it in one canonical byte form, and checking an
 * Ed25519 signature over those bytes. leer_json keeps what the canonical form needs, such as the
 * digits of large integers; serializar turns the value into bytes; verificar decodes the Base64
 * signature and key and checks them against those bytes. A signature made with OpenSSL and the
 * signing tool serve as counterparts. The final test covers the UTF-8 repair.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "herramientas/firmar-manifiesto/firmante.h"
#include "plataforma/utf8.h"
#include "pruebas/apoyo/claves.h"
#include "vendrasil_comun/sobre.h"

namespace {

namespace sobre = vendrasil_comun::sobre;
using nlohmann::json;

std::string canonico(std::string_view texto) {
    return sobre::serializar(sobre::leer_json(texto));
}

TEST(Serializar, EscribeLaFormaCanonicaExacta) {
    struct Caso {
        std::string entrada;
        std::string esperado;
    };
    // How a number is written decides its kind. Without point or exponent it is an integer and
    // keeps its digits at any size. Otherwise it is a double, written with the fewest digits that
    // read back the same, so 1e2 becomes 100.0 and 1.50 becomes 1.5. Exponent form is used from
    // 1e16 up and below 0.0001. -0 is the integer 0, while -0.0 keeps its sign.
    const Caso casos[] = {
        // Members by code point: U+FF5A comes before U+1D11E, unlike in UTF-16 order.
        {R"({"𝄞":1,"ｚ":5,"é":2,"z":3,"Z":4,"zz":6})",
         R"({"Z":4,"z":3,"zz":6,"é":2,"ｚ":5,"𝄞":1})"},
        {R"({ "b" : { "y":1, "x":2 }, "a" : [3, 1, 2] })", R"({"a":[3,1,2],"b":{"x":2,"y":1}})"},
        {R"({"b": 1, "a": [true, null]})", R"({"a":[true,null],"b":1})"},
        {R"({"c":false,"d":{},"e":[]})", R"({"c":false,"d":{},"e":[]})"},
        {R"("\u00e9/\u001F\t\"\\\b\f\n\r\u0001")", R"("é/\u001f\t\"\\\b\f\n\r\u0001")"},
        {R"("\u007f\u2028\u2029\ud834\udd1e\/")", "\"\x7f\u2028\u2029\U0001D11E/\""},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"-123456789012345678901234567890", "-123456789012345678901234567890"},
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "18446744073709551616"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"-9223372036854775809", "-9223372036854775809"},
        {"-0", "0"},
        {"100", "100"},
        {"1.0", "1.0"},
        {"1e2", "100.0"},
        {"1.50", "1.5"},
        {"0.00001", "1e-05"},
        {"0.0001", "0.0001"},
        {"9.999e-05", "9.999e-05"},
        {"-0.00012", "-0.00012"},
        {"0.1", "0.1"},
        {"123.456", "123.456"},
        {"1e15", "1000000000000000.0"},
        {"9999999999999998.0", "9999999999999998.0"},
        {"1e16", "1e+16"},
        {"1e22", "1e+22"},
        {"123456789012345678e0", "1.2345678901234568e+17"},
        {"1.7976931348623157e308", "1.7976931348623157e+308"},
        {"5e-324", "5e-324"},
        {"1e-100", "1e-100"},
        {"0.0", "0.0"},
        {"-0.0", "-0.0"},
        // What the canonical form writes for numbers that are not finite reads back as them.
        {"[NaN, Infinity, -Infinity]", "[NaN,Infinity,-Infinity]"},
        // Beyond the range of a double, as a double reading gives them.
        {"[1e400,-1E+400,1.8e308,-1e-400,1e-400,0e999999999999999999999]",
         "[Infinity,-Infinity,Infinity,-0.0,0.0,0.0]"},
        {"[1" + std::string(400, '0') + ".5,0." + std::string(400, '0') + "1e99999999999999999999]",
         "[Infinity,Infinity]"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(canonico(caso.entrada), caso.esperado) << caso.entrada;
    }
    // Built in code instead of read, to show that the writer itself handles values that are not
    // finite.
    const double infinito = std::numeric_limits<double>::infinity();
    EXPECT_EQ(sobre::serializar(json(std::numeric_limits<double>::quiet_NaN())), "NaN");
    EXPECT_EQ(sobre::serializar(json::array({infinito, -infinito})), "[Infinity,-Infinity]");
}

TEST(Serializar, RechazaLoQueNoTieneFormaCanonica) {
    // The empty list is level one, so wrapping it PROFUNDIDAD_MAXIMA times gives one level too
    // many; hondo[0], checked at the end, has exactly the permitted depth.
    json hondo = json::array();
    for (std::size_t i = 0; i < sobre::PROFUNDIDAD_MAXIMA; ++i) {
        hondo = json::array({hondo});
    }
    const json casos[] = {
        json("\xED\xA0\x80"),            // an unpaired surrogate, as CESU-8 writes it
        json::object({{"\xFF", 1}}),     // a member name that is not UTF-8
        json(json::value_t::discarded),  // not a JSON value
        json::binary({1, 2, 3}),         // binary data that is not an integer
        hondo,
    };
    for (const auto& caso : casos) {
        // The label is type_name because printing the value itself would throw on text that is not
        // UTF-8.
        EXPECT_THROW((void)sobre::serializar(caso), sobre::SinFormaCanonica) << caso.type_name();
    }
    EXPECT_NO_THROW((void)sobre::serializar(hondo[0]));
}

TEST(LeerJson, GuardaLosEnterosDeCualquierTamano) {
    const std::string mil(1000, '7');
    // Long digit runs inside strings, one of them after an escaped quote, must stay text. The run
    // ending in e0 is a double and loses digits.
    const std::string texto = R"({"a\"1234567890123456789012345": [-)" + mil +
                              R"(, 1.5, 123456789012345678901, "12345678901234567890123"],)" +
                              R"( "b": 12345678901234567890123e0, "c": )" + mil + "}";
    EXPECT_EQ(canonico(texto), R"({"a\"1234567890123456789012345":[-)" + mil +
                                   R"(,1.5,123456789012345678901,"12345678901234567890123"],)" +
                                   R"("b":1.2345678901234568e+22,"c":)" + mil + "}");
    try {
        (void)sobre::leer_json("[" + mil + ", tru]");
        ADD_FAILURE() << "aceptó un literal roto";
    } catch (const sobre::NoEsJson& error) {
        // The column counts characters of the original text: [ is 1, the digits fill 2 to 1001, a
        // comma and a blank follow, tru is 1004 to 1006, and the ] at 1007 breaks the literal.
        EXPECT_STREQ(error.what(), "error de sintaxis en la línea 1, columna 1007");
    }
}

TEST(LeerJson, GuardaLosEnterosGrandesExactos) {
    const auto leido = sobre::leer_json(R"({"n": -123456789012345678901234567890, "m": 7})");
    EXPECT_EQ(sobre::digitos_de_entero_grande(leido["n"]), "-123456789012345678901234567890");
    // 7 fits an ordinary integer, so there are no separate digits to return.
    EXPECT_EQ(sobre::digitos_de_entero_grande(leido["m"]), std::nullopt);
    // entero_grande takes the digits of a JSON integer, which allows neither a leading zero nor a
    // fraction.
    EXPECT_THROW((void)sobre::entero_grande("012"), std::invalid_argument);
    EXPECT_THROW((void)sobre::entero_grande("1.5"), std::invalid_argument);
}

TEST(LeerJson, RechazaConMotivoClaroLoQueNoEsJson) {
    struct Caso {
        std::string entrada;
        std::string mensaje;  // empty: any message
        bool con_causa;
    };
    // con_causa tells two kinds of rejection apart: a syntax error carries another exception
    // nested inside, while the checks for a BOM, repeated names, depth, null characters and UTF-8
    // stand alone. The 200 braces fail as syntax, since a second { cannot follow the first.
    // Strings with a null give their length, because a plain literal would end at it.
    const std::vector<Caso> casos = {
        {"\xEF\xBB\xBF{}", "el texto empieza con una marca de orden de bytes (BOM)", false},
        {R"({"a": 1, "b": 2, "a": 3})", "el nombre \"a\" se repite en un objeto", false},
        {std::string(1'000'000, '['), "anida más de 128 niveles de listas y objetos", false},
        {std::string(200, '{'), "", true},
        {"{\n  \"a\": tru\n}", "error de sintaxis en la línea 2, columna 11", true},
        {"", "error de sintaxis en la línea 1, columna 1", true},
        {"{} {}", "", true},
        // After a document only white space may follow, and a null byte is not white space.
        {std::string("{\"contenido\": {}, \"firma\": \"\"}\0{\"x\"", 35),
         "hay un carácter nulo en la línea 1, columna 31", false},
        {std::string("123\0", 4), "hay un carácter nulo en la línea 1, columna 4", false},
        {std::string("[\"a\0b\"]", 7), "hay un carácter nulo en la línea 1, columna 4", false},
        {R"(["\ud800\u12"])", "", true},
        {"[\"\xFF\"]", "el texto no es UTF-8 válido en la línea 1, columna 3", false},
        {"[\"a\x01\"]", "", true},
        {"[nan]", "", true},
        {"[-NaN]", "", true},
        {"[Infinit]", "", true},
        {"[NaNa]", "", true},
        {"[01e400]", "", true},
        {"[1e400.5]", "", true},
        {"[1.e400]", "", true},
        {"[01]", "", true},
        {"{'a': 1}", "", true},
    };
    for (const auto& caso : casos) {
        try {
            (void)sobre::leer_json(caso.entrada);
            ADD_FAILURE() << "aceptó " << caso.entrada.substr(0, 40);
        } catch (const sobre::NoEsJson& error) {
            if (!caso.mensaje.empty()) {
                EXPECT_EQ(error.what(), caso.mensaje);
            }
            // The message has to be valid UTF-8 even when the input is not.
            EXPECT_TRUE(plataforma::utf8::es_valido(error.what()));
            bool tiene_causa = false;
            // rethrow_if_nested does nothing when no cause is attached, which leaves tiene_causa
            // false.
            try {
                std::rethrow_if_nested(error);
            } catch (const std::exception&) {
                tiene_causa = true;
            }
            EXPECT_EQ(tiene_causa, caso.con_causa) << caso.entrada.substr(0, 40);
        }
    }
}

TEST(LeerJson, GuardaLosSustitutosSueltosSinFormaCanonica) {
    struct Caso {
        std::string_view entrada;
        std::string valor;
    };
    // An unpaired surrogate is held as its own three bytes; a U+FFFF written as such stays one.
    const Caso casos[] = {
        {R"(["\ud800"])", "\xED\xA0\x80"},
        {R"(["\udc00\ud800"])", "\xED\xB0\x80\xED\xA0\x80"},
        {R"(["a\uD83Db"])",
         "a\xED\xA0\xBD"
         "b"},
        {R"(["\ud800\ud834\udd1e"])", "\xED\xA0\x80\U0001D11E"},
        {"[\"\uffff\\ud800\\uFFFF\\udfff\xEF\xBF\xBF\"]",
         "\uffff\xED\xA0\x80\uffff\xED\xBF\xBF\uffff"},
    };
    for (const auto& caso : casos) {
        const auto leido = sobre::leer_json(caso.entrada);
        EXPECT_EQ(leido[0].get<std::string>(), caso.valor) << caso.entrada;
        // Such text can be read and inspected, but it has no canonical bytes, so verificar answers
        // false for it.
        EXPECT_THROW((void)sobre::serializar(leido), sobre::SinFormaCanonica) << caso.entrada;
    }
    const auto objeto = sobre::leer_json(R"({"\udc00": 1, "\ud800": 2, "\uffff": 3})");
    // The three names must stay apart; putting one replacement character for both lone halves
    // would make them collide.
    EXPECT_EQ(objeto.size(), 3U);
    EXPECT_EQ(objeto["\xED\xB0\x80"], 1);
    // Names are compared after decoding: these two spellings differ just in the case of a hex
    // digit and are the same member.
    EXPECT_THROW((void)sobre::leer_json(R"({"\ud800": 1, "\uD800": 2})"), sobre::NoEsJson);
}

TEST(LeerJson, AceptaLaProfundidadMaxima) {
    const std::string hondo =
        std::string(sobre::PROFUNDIDAD_MAXIMA, '[') + std::string(sobre::PROFUNDIDAD_MAXIMA, ']');
    EXPECT_EQ(canonico(hondo), hondo);
}

TEST(Base64, DecodificaConIndulgenciaSoloLoQueCierraSuGrupo) {
    struct Caso {
        std::string_view texto;
        std::optional<std::string> bytes;
    };
    // Characters outside the alphabet, such as - and _, are skipped, and decoding ends at the
    // padding that closes a group, so basura is ignored. An = before any group is skipped too. An
    // unfinished group gives no value: aGVsbG8 lacks its =, and YQ= lacks one of two. Empty text
    // gives empty bytes. A non-ASCII character is refused even after the end.
    const Caso casos[] = {
        {"aGVsbG8=", "hello"},
        {"aGVs\r\nbG8 =", "hello"},
        {"a-GVs_bG8=", "hello"},
        {"aGVsbG8=basura", "hello"},
        {"=YQ==", "a"},
        {"YWI=", "ab"},
        {"", ""},
        {"aGVsbG8", std::nullopt},
        {"YQ=", std::nullopt},
        {"Y", std::nullopt},
        {"YWJjZ", std::nullopt},
        {"aGVsbG8=é", std::nullopt},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(sobre::decodificar_base64(caso.texto), caso.bytes) << caso.texto;
    }
}

// One document is loaded in two layouts: canonico_ holds the exact bytes that were signed,
// contenido_ is parsed from a legible text. firma_openssl_ is raw bytes and has to be encoded
// before use; clave_ is already Base64, the form verificar takes.
class Verificar : public testing::Test {
  protected:
    const std::string canonico_ =
        pruebas::leer_archivo(pruebas::claves::fixtures() / "sobre" / "contenido_canonico.json");
    const json contenido_ = sobre::leer_json(
        pruebas::leer_archivo(pruebas::claves::fixtures() / "sobre" / "contenido_legible.json"));
    const std::string firma_openssl_ =
        pruebas::leer_archivo(pruebas::claves::carpeta() / "firma_openssl.bin");
    const std::string clave_ = pruebas::claves::publica_b64();
};

TEST_F(Verificar, AceptaLaFirmaHechaSoloConOpenSSL) {
    EXPECT_EQ(sobre::serializar(contenido_), canonico_);
    EXPECT_EQ(herramientas::firmante::Firmante(pruebas::claves::privada()).clave_publica_b64(),
              clave_);
    EXPECT_TRUE(sobre::verificar(contenido_,
                                 herramientas::firmante::codificar_base64(firma_openssl_), clave_));
    // Ed25519 is deterministic: the signing aid must give OpenSSL's very bytes.
    EXPECT_EQ(herramientas::firmante::Firmante(pruebas::claves::privada()).firmar(canonico_),
              firma_openssl_);
}

TEST_F(Verificar, CualquierCambioOFirmaMalFormadaEsFalso) {
    const std::string firma = herramientas::firmante::codificar_base64(firma_openssl_);
    // A signature is 64 bytes: 21 groups of three and one byte over, so 22 * 4 = 88 characters
    // ending in ==. Cutting at 86 below removes just that padding.
    ASSERT_EQ(firma.size(), 88U);
    json con_acento = contenido_;
    con_acento["aplicaciones"][0]["novedades"] = "Correccion del índice\tcon tabulador y \x1f";
    json con_entero = contenido_;
    con_entero["aplicaciones"][0]["tamano"] =
        sobre::entero_grande("123456789012345678901234567891");
    json con_doble = contenido_;
    // The integer 100 is written as 100 and a double of that value as 100.0, so a change of kind
    // alone changes the signed bytes.
    con_doble["escala"] = 100;
    // 32 bytes is the right length for a key, so this one is not turned away for its size.
    const std::string otra_clave = herramientas::firmante::codificar_base64(std::string(32, 'x'));
    const std::string corta =
        herramientas::firmante::codificar_base64(firma_openssl_.substr(0, 63));
    struct Caso {
        const char* que;
        json datos;
        std::string firma;
        std::string clave;
        bool valida;
    };
    // The Base64 reading skips the blanks and line breaks of the first case, so it stays valid.
    // The others answer false, malformed input included: verificar reports it through its result
    // and not by throwing.
    const std::vector<Caso> casos = {
        {"con saltos y blancos", contenido_,
         firma.substr(0, 20) + "\r\n " + firma.substr(20, 40) + "\n" + firma.substr(60), clave_,
         true},
        {"un acento menos", con_acento, firma, clave_, false},
        {"un entero grande cambiado", con_entero, firma, clave_, false},
        {"un doble hecho entero", con_doble, firma, clave_, false},
        {"sin forma canónica", json("\xED\xA0\x80"), firma, clave_, false},
        {"firma con carácter no ASCII", contenido_, firma + "é", clave_, false},
        {"firma sin relleno", contenido_, firma.substr(0, 86), clave_, false},
        {"firma de 63 bytes", contenido_, corta, clave_, false},
        {"firma de 65 bytes", contenido_,
         herramientas::firmante::codificar_base64(firma_openssl_ + "x"), clave_, false},
        {"firma vacía", contenido_, "", clave_, false},
        {"otra clave", contenido_, firma, otra_clave, false},
        {"clave de 31 bytes", contenido_, firma,
         herramientas::firmante::codificar_base64(sobre::decodificar_base64(clave_)->substr(0, 31)),
         false},
        {"clave de 33 bytes", contenido_, firma,
         herramientas::firmante::codificar_base64(*sobre::decodificar_base64(clave_) + "x"), false},
        {"clave ilegible", contenido_, firma, "@@@", false},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(sobre::verificar(caso.datos, caso.firma, caso.clave), caso.valida) << caso.que;
    }
}

TEST_F(Verificar, LaFirmaDelFirmanteVerifica) {
    const auto envuelto = sobre::leer_json(
        herramientas::firmante::Firmante(pruebas::claves::privada()).sobre_firmado(contenido_));
    EXPECT_EQ(envuelto["contenido"], contenido_);
    EXPECT_TRUE(
        sobre::verificar(envuelto["contenido"], envuelto["firma"].get<std::string>(), clave_));
    // CLAVE_PUBLICA_B64 is not the key of the test pair, so an envelope signed with the test key
    // does not pass under it.
    EXPECT_FALSE(sobre::verificar(envuelto["contenido"], envuelto["firma"].get<std::string>(),
                                  sobre::CLAVE_PUBLICA_B64));
    const auto nuevo = herramientas::firmante::Firmante::con_clave_nueva();
    EXPECT_NE(nuevo.clave_publica_b64(), clave_);
    // verificar serialises contenido_ itself and so arrives at the same bytes as canonico_, which
    // were signed here.
    EXPECT_TRUE(sobre::verificar(contenido_,
                                 herramientas::firmante::codificar_base64(nuevo.firmar(canonico_)),
                                 nuevo.clave_publica_b64()));
}

TEST(Utf8, ReemplazaCadaParteMalFormada) {
    struct Caso {
        std::string_view bytes;
        std::string_view reparado;
    };
    // A sequence cut short counts as one fault: F0 9F 98 gives a single U+FFFD, and E2 82 before A
    // gives one and keeps the A. Bytes that cannot begin or continue a sequence are replaced one
    // by one: ED A0 80 gives three, C0 AF two, F4 90 80 80 four.
    const Caso casos[] = {
        {"Año 𝄞", "Año 𝄞"},
        {"a\xFF"
         "b",
         "a\uFFFDb"},
        {"\xC3", "\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x98", "\uFFFD"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xE2\x82"
         "A",
         "\uFFFDA"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(plataforma::utf8::reparado(caso.bytes), caso.reparado);
        // Text is valid exactly when the repair finds nothing to change.
        EXPECT_EQ(plataforma::utf8::es_valido(caso.bytes), caso.bytes == caso.reparado);
    }
}

}  // namespace
