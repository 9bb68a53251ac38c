/*
 * Checks two platform helpers through their visible results. The UTF-8 tests run tables of raw
 * bytes through decoding, repair, trimming, case folding and lowercasing, with malformed input
 * next to valid text. They work on constants and share no state. The descriptor test sends data
 * through a real pipe, where the order of writing, closing and reading matters, and then looks at
 * the errors raised for unusable descriptors.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "plataforma/descriptor.h"
#include "plataforma/utf8.h"

namespace {

namespace utf8 = plataforma::utf8;

// The decoder is usable where the brand manual needs it: at compile time.
static_assert(utf8::secuencia("\xE2\x82\xAC", 0).codigo == U'€');
// U+3000, a plain space and U+00A0 all count as blanks here, though the first two forms differ in
// byte length.
static_assert(utf8::recortar("\xE3\x80\x80 #FFF\xC2\xA0") == "#FFF");

TEST(Utf8, CadaSecuenciaConSuCodigoOLaParteMaximaQueNoLoEs) {
    struct Caso {
        std::string bytes;
        char32_t codigo;
        std::size_t largo;
        bool valida;
    };
    // For invalid input `largo` is how far to skip: E2 82 could begin a character, so both go as
    // one unit, while C0 can begin none and goes alone.
    const std::vector<Caso> casos = {
        {"a", U'a', 1, true},
        {"\xC3\xB1", U'ñ', 2, true},
        {"\xF0\x9F\x98\x80", U'😀', 4, true},
        {"\xC0\xA0", 0xFFFD, 1, false},          // overlong: the lead byte alone
        {"\xED\xA0\x80", 0xFFFD, 1, false},      // a surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 1, false},  // past U+10FFFF
        {"\xE2\x82", 0xFFFD, 2, false},          // cut short
        {"\xE2\x82"
         "a",
         0xFFFD, 2, false},
        {"\x80", 0xFFFD, 1, false},
    };
    for (const auto& caso : casos) {
        const auto s = utf8::secuencia(caso.bytes, 0);
        EXPECT_EQ(s.codigo, caso.codigo) << caso.bytes;
        EXPECT_EQ(s.largo, caso.largo) << caso.bytes;
        EXPECT_EQ(s.valida, caso.valida) << caso.bytes;
    }
    // The literals are split because a hex escape would swallow the following `b`. The cut E2 82
    // becomes one U+FFFD, but C0 A0 becomes two, one per byte.
    EXPECT_EQ(utf8::reparado("a\xE2\x82"
                             "b\xC0\xA0"),
              "a\uFFFD"
              "b\uFFFD\uFFFD");
    // The count is in bytes before the first invalid one, so the `c` after FF adds nothing.
    EXPECT_EQ(utf8::largo_valido("ab\xFF"
                                 "c"),
              2U);
}

TEST(Utf8, RecortaSoloEspacioBlancoDeUnicode) {
    struct Caso {
        std::string texto;
        std::string recortado;
    };
    const std::vector<Caso> casos = {
        {" \t\r\n x \xE2\x80\xA8", "x"},
        {"\xC2\x85\xE1\x9A\x80x y\xE2\x80\xAF\xE3\x80\x80", "x y"},
        // Not white space: a zero-width space, bytes that are not UTF-8, an overlong blank.
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
        {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
        {"x \xA0", "x \xA0"},
        {" \x1C ", "\x1C"},
        {"\xE2\x80\x80", ""},
        {"", ""},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(utf8::recortar(caso.texto), caso.recortado) << caso.texto;
    }
}

TEST(Utf8, PlegarIgualaLasMayusculasYMinusculasLasBaja) {
    EXPECT_EQ(utf8::plegar("Software\\MICROSOFT"), "software\\microsoft");
    // Folding also has to merge the final sigma ς with σ, which plain lowercasing of each letter
    // would keep apart.
    EXPECT_EQ(utf8::plegar("ÉΣΑΣ"), utf8::plegar("éσας"));
    EXPECT_EQ(utf8::minusculas("ÉSTRASSE.EXE"), "éstrasse.exe");
    EXPECT_EQ(utf8::minusculas("Straße"), "straße");
}

TEST(Descriptor, LeeHastaElFinalYEscribeTodoONombraElFallo) {
    int extremos[2];
    ASSERT_EQ(::pipe(extremos), 0);
    plataforma::Descriptor lectura(extremos[0]);
    plataforma::Descriptor escritura(extremos[1]);
    // The whole text is written before anything is read, in one thread, so it must fit in the
    // pipe's buffer or the write would block.
    const std::string texto(40'000, 'v');
    plataforma::escribir_todo(escritura.fd(), texto, "no se pudo escribir");
    // The reader sees the end of the data once the write end is closed; left open, the next read
    // would wait forever.
    escritura.cerrar();
    EXPECT_EQ(plataforma::leer_hasta_el_final(lectura.fd()), texto);
    try {
        plataforma::escribir_todo(lectura.fd(), "x", "no se pudo escribir la tubería");
        ADD_FAILURE() << "escribió en el extremo de lectura";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::bad_file_descriptor);
        EXPECT_TRUE(std::string(error.what()).starts_with("no se pudo escribir la tubería"));
    }
    EXPECT_THROW((void)plataforma::leer_hasta_el_final(-1), std::system_error);
}

}  // namespace
