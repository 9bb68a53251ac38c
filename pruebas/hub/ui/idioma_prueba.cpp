// Qt's Spanish: found beside the executable first, and kept for the application's life.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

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

}  // namespace
