// Qt's Spanish: found beside the executable first, and kept for the application's life.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>
#include <optional>
#include <vector>

#include "hub/ui/idioma.h"

namespace {

namespace idioma = hub::ui::idioma;

TEST(Idioma, ElCatalogoJuntoAlEjecutableVaPrimeroYQuedaPuesto) {
    const QString junto =
        QDir(QCoreApplication::applicationDirPath()).filePath("translations/qtbase_es.qm");
    ASSERT_EQ(idioma::_donde_buscar().size(), 2);
    EXPECT_EQ(idioma::ruta_del_catalogo().value_or(""), junto);
    ASSERT_TRUE(idioma::poner_en_castellano(*qApp));
    EXPECT_NE(qApp->property("_traductor_qt").value<QObject*>(), nullptr);
    // The accelerator mark is part of the text.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Sí");
}

// The log line after a catalogue that could not be put in says what the buttons will be: a
// damaged copy beside the executable does not make them English when the theme already installed
// Qt's own catalogue.
TEST(Idioma, ElAvisoSinCatalogoDiceLoQueSeVera) {
    const QString danado = QStringLiteral("/opt/hub/translations/qtbase_es.qm");
    struct Caso {
        std::optional<QString> catalogo;
        bool en_castellano;
        QString esperado;
    };
    const std::vector<Caso> casos{
        {danado, true,
         "no se pudo cargar el catálogo de Qt /opt/hub/translations/qtbase_es.qm: los botones "
         "salen en castellano con el catálogo de la instalación de Qt"},
        {danado, false,
         "no se pudo cargar el catálogo de Qt /opt/hub/translations/qtbase_es.qm: los botones "
         "saldrán en inglés"},
        {std::nullopt, false, "sin la traducción de Qt: los botones saldrán en inglés"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(idioma::aviso_sin_catalogo(caso.catalogo, caso.en_castellano), caso.esperado);
    }
}

TEST(Idioma, LosBotonesEnCastellanoSeMirenEnElTextoTraducido) {
    QTranslator traductor;
    ASSERT_TRUE(traductor.load(*idioma::ruta_del_catalogo()));
    const bool antes = idioma::botones_en_castellano();
    QCoreApplication::installTranslator(&traductor);
    EXPECT_TRUE(idioma::botones_en_castellano());
    QCoreApplication::removeTranslator(&traductor);
    EXPECT_EQ(idioma::botones_en_castellano(), antes);
}

}  // namespace
