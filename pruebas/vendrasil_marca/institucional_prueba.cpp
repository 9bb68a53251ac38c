/*
 * Checks the fixed sizes, the maker's data, the contact texts and the artwork files. The maker's
 * data are tested by form and not by value, and the contact texts are rebuilt from the same
 * constants, so both tests hold whatever a build sets. The artwork tests compare the paths with
 * the folder of the running program, then try the availability check on temporary files, links and
 * folders.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pruebas/apoyo/apoyo.h"
#include "pruebas/vendrasil_marca/impresion.h"
#include "vendrasil_marca/manual.h"

namespace {

namespace manual = vendrasil_marca::manual;
namespace fs = std::filesystem;

// The length is passed explicitly because a string_view need not end in a null character.
QString utf8(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

TEST(Institucional, TamanosYRejilla) {
    EXPECT_EQ(manual::TAM_H1, 19);
    EXPECT_EQ(manual::TAM_H2, 14);
    EXPECT_EQ(manual::TAM_CUERPO, 10);
    EXPECT_EQ(manual::TAM_MINI, 9);
    EXPECT_EQ(manual::UNIDAD, 4);
    EXPECT_EQ(manual::ESPACIO, 12);
    EXPECT_EQ(manual::RADIO, 8);
    EXPECT_EQ(vendrasil_marca::VERSION_MARCA, "3.0.0");
    EXPECT_EQ(manual::APP_NOMBRE, "Vendrasil");
    EXPECT_EQ(manual::marca_textual(), QStringLiteral("VENDRASIL"));
}

// The maker's data are build settings; whatever values a build gives them must keep their forms.
TEST(Institucional, LosDatosDelFabricanteTienenSuForma) {
    // The company needs a comma and a space between two texts, the author a run of letters
    // followed by a full stop and a space, and the telephone the shape +1 (ddd) ddd-dddd. The
    // anchors make each pattern cover the whole value.
    const std::vector<std::pair<std::string_view, QString>> formas = {
        {manual::APP_EMPRESA, QStringLiteral(R"(^\S.*, \S.*$)")},
        {manual::APP_AUTOR, QStringLiteral(R"(^\p{L}+\. \S.*$)")},
        {manual::APP_TELEFONO, QStringLiteral(R"(^\+1 \(\d{3}\) \d{3}-\d{4}$)")},
        {manual::APP_WEB, QStringLiteral(R"(^[a-z0-9.-]+\.[a-z]+$)")},
    };
    for (const auto& [valor, forma] : formas) {
        // With this option \S and \d classify characters by their Unicode properties and not just
        // as ASCII.
        const QRegularExpression patron(forma, QRegularExpression::UseUnicodePropertiesOption);
        EXPECT_TRUE(patron.match(utf8(valor)).hasMatch()) << valor;
    }
    // The mail address must belong to the web domain; requiring the @ rules out a longer domain
    // that merely ends the same way.
    EXPECT_TRUE(utf8(manual::APP_CORREO).endsWith(u'@' + utf8(manual::APP_WEB)));
}

TEST(Institucional, TextosDeContacto) {
    const QString punto = QStringLiteral(" \u00B7 ");
    EXPECT_EQ(manual::APP_SOPORTE(), utf8(manual::APP_TELEFONO) + punto + utf8(manual::APP_CORREO) +
                                         punto + utf8(manual::APP_WEB));

    // The whole list is compared, so a missing, extra or reordered line fails, as does a final
    // line break, which would add an empty element.
    const QStringList lineas = manual::BLOQUE_CONTACTO().split(u'\n');
    EXPECT_EQ(lineas, (QStringList{
                          QStringLiteral("Empresa: ") + utf8(manual::APP_EMPRESA) + u'.',
                          QStringLiteral("Web: ") + utf8(manual::APP_WEB),
                          QStringLiteral("Teléfono: ") + utf8(manual::APP_TELEFONO),
                          QStringLiteral("Correo: ") + utf8(manual::APP_CORREO),
                      }));
    EXPECT_FALSE(manual::BLOQUE_CONTACTO().endsWith(u'\n'));

    const QString& pie = manual::AVISO_PIE();
    // Three separators for four items; a value that contained the separator itself would also
    // break this count.
    EXPECT_EQ(pie.count(punto), 3);
    EXPECT_EQ(pie.split(punto), (QStringList{utf8(manual::APP_EMPRESA), utf8(manual::APP_TELEFONO),
                                             utf8(manual::APP_CORREO), utf8(manual::APP_WEB)}));
    EXPECT_FALSE(pie.contains(u'\n'));
}

TEST(Institucional, LosActivosEstanJuntoAlEjecutable) {
    // On Linux /proc/self/exe links to the running program, so the expected folder does not depend
    // on the working directory.
    const fs::path carpeta =
        fs::canonical("/proc/self/exe").parent_path() / "vendrasil_marca" / "activos";
    // weakly_canonical resolves links in the part of the path that exists and does not fail if the
    // rest is missing.
    EXPECT_EQ(manual::CARPETA_ACTIVOS(), fs::weakly_canonical(carpeta));
    EXPECT_TRUE(manual::CARPETA_ACTIVOS().is_absolute());
    EXPECT_EQ(manual::LOGO(), manual::CARPETA_ACTIVOS() / "vendrasil-logo.png");
    EXPECT_EQ(manual::SIMBOLO(), manual::CARPETA_ACTIVOS() / "vendrasil-simbolo.png");
    EXPECT_EQ(manual::ICONO(), manual::CARPETA_ACTIVOS() / "vendrasil.ico");
    // The build copies the artwork beside every program.
    for (const auto& activo : {manual::LOGO(), manual::SIMBOLO(), manual::ICONO()}) {
        EXPECT_TRUE(manual::activo_disponible(activo)) << activo;
    }
}

TEST(Institucional, SoloUnArchivoRegularEsUnActivoDisponible) {
    const pruebas::CarpetaTemporal carpeta;
    pruebas::escribir_archivo(carpeta / "logo.png", "png");
    // Links are judged by what they point to: the one to the real file counts as available and the
    // broken one does not.
    fs::create_symlink(carpeta / "logo.png", carpeta / "enlace.png");
    fs::create_symlink(carpeta / "no-existe.png", carpeta / "roto.png");
    fs::create_directory(carpeta / "carpeta.png");

    struct Caso {
        std::optional<fs::path> ruta;
        bool disponible;
    };
    // The last row goes through a regular file as if it were a folder. The system reports that as
    // an error, and the answer must still be false, not an exception.
    const std::vector<Caso> casos = {
        {std::nullopt, false},
        {fs::path(), false},
        {carpeta / "logo.png", true},
        {carpeta / "enlace.png", true},
        {carpeta / "roto.png", false},
        {carpeta / "carpeta.png", false},
        {carpeta / "no-existe.png", false},
        {carpeta / "logo.png" / "dentro", false},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(manual::activo_disponible(caso.ruta), caso.disponible)
            << (caso.ruta ? caso.ruta->string() : "(ninguna)");
    }
}

}  // namespace
