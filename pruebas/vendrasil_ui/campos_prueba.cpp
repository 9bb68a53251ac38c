/*
 * Exercises the two labelled form fields, one for free text and one for an editable list, through
 * their public calls and the child widgets they expose. Both stack a label, the input and a note
 * line, and the note is shared by the help given at construction, by avisar and by anotar, so the
 * order of those calls decides what it shows. Text goes in through escribir or the inner widget
 * and comes out trimmed through leer, while the list's change callback receives it untrimmed. The
 * fields are never shown on screen, so visibility is asked relative to the field itself.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "vendrasil_ui/widgets_campos.h"

namespace {

using vendrasil_ui::widgets::CampoLista;
using vendrasil_ui::widgets::CampoTexto;

QStringList provincias() {
    return {"Santo Domingo", "Santiago", "La Vega"};
}

// Style sheets are compared as exact text, so spacing and order matter: #912A24 gives "color:
// #912A24; font-size: 8pt;".
QString regla_de_nota(const char* color) {
    return QString("color: %1; font-size: 8pt;").arg(color);
}

TEST(CampoTexto, EtiquetaCampoYNotaUnoBajoOtro) {
    CampoTexto campo("Clave del servicio", {.ayuda = "La encontrará en su cuenta."});
    auto* caja = campo.layout();
    EXPECT_EQ(caja->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(caja->spacing(), 2);
    ASSERT_EQ(caja->count(), 3);
    auto* rotulo = qobject_cast<QLabel*>(caja->itemAt(0)->widget());
    ASSERT_NE(rotulo, nullptr);
    EXPECT_EQ(rotulo->text(), "Clave del servicio");
    EXPECT_EQ(rotulo->property("rol"), QVariant("ayuda"));
    EXPECT_NE(qobject_cast<QLineEdit*>(campo.campo()), nullptr);
    EXPECT_EQ(caja->itemAt(2)->widget(), campo.nota());
    EXPECT_EQ(campo.nota()->property("rol"), QVariant("mini"));
    EXPECT_EQ(campo.nota()->text(), "La encontrará en su cuenta.");
    // isVisibleTo tells whether the note would appear once the field is shown; plain isVisible
    // would be false here, as the field is not on screen.
    EXPECT_TRUE(campo.nota()->isVisibleTo(&campo));
}

TEST(CampoTexto, AvisarReemplazaLaAyudaYLaDevuelve) {
    CampoTexto con_ayuda("Servidor", {.ayuda = "Dirección del servidor local."});
    con_ayuda.avisar("Falta la dirección.", "error");
    EXPECT_EQ(con_ayuda.nota()->text(), "Falta la dirección.");
    EXPECT_EQ(con_ayuda.nota()->styleSheet(), regla_de_nota("#912A24"));
    // An empty message brings the help back but still applies the tone passed with it, so the help
    // stays in the error colour until avisar is called without arguments.
    con_ayuda.avisar("", "error");
    EXPECT_EQ(con_ayuda.nota()->text(), "Dirección del servidor local.");
    EXPECT_TRUE(con_ayuda.nota()->isVisibleTo(&con_ayuda));
    EXPECT_EQ(con_ayuda.nota()->styleSheet(), regla_de_nota("#912A24"));
    con_ayuda.avisar();
    EXPECT_EQ(con_ayuda.nota()->styleSheet(), regla_de_nota("#707070"));

    CampoTexto sin_ayuda("Modelo");
    // A field without help hides its empty note, so it takes no room until there is a message, and
    // hides it again when the message is withdrawn.
    EXPECT_FALSE(sin_ayuda.nota()->isVisibleTo(&sin_ayuda));
    sin_ayuda.avisar("Se guardó.", "exito");
    EXPECT_TRUE(sin_ayuda.nota()->isVisibleTo(&sin_ayuda));
    sin_ayuda.avisar();
    EXPECT_FALSE(sin_ayuda.nota()->isVisibleTo(&sin_ayuda));

    // Tones without a colour of their own fall back to #707070. Matching is case sensitive:
    // "error" gives #912A24, but "Error" falls back.
    const struct {
        const char* tono;
        const char* color;
    } tonos[] = {{"", "#707070"},      {"aviso", "#90620B"}, {"error", "#912A24"},
                 {"exito", "#167248"}, {"info", "#707070"},  {"Error", "#707070"}};
    for (const auto& caso : tonos) {
        sin_ayuda.avisar("Mensaje", caso.tono);
        EXPECT_EQ(sin_ayuda.nota()->styleSheet(), regla_de_nota(caso.color)) << caso.tono;
    }
}

TEST(CampoTexto, AnotarPoneUnaNotaYLaQuitaSinDevolverLaAyuda) {
    CampoTexto campo("Servidor", {.ayuda = "Dirección del servidor local."});
    campo.avisar("Falta la dirección.", "error");
    // The note replaces both the text and the tone of the earlier error: the style sheet is
    // emptied, not set to the neutral colour.
    campo.anotar("Déjelo vacío para usar la dirección normal.");
    EXPECT_EQ(campo.nota()->text(), "Déjelo vacío para usar la dirección normal.");
    EXPECT_TRUE(campo.nota()->isVisibleTo(&campo));
    EXPECT_EQ(campo.nota()->styleSheet(), "") << "the note keeps the help line's look";
    // Unlike avisar with an empty message, this hides the line instead of restoring the help.
    campo.anotar("");
    EXPECT_EQ(campo.nota()->text(), "");
    EXPECT_FALSE(campo.nota()->isVisibleTo(&campo));
    campo.avisar();
    EXPECT_EQ(campo.nota()->text(), "Dirección del servidor local.")
        << "avisar still puts the help given at construction back";
}

TEST(CampoTexto, LeerQuitaLosBlancosDeLosExtremos) {
    CampoTexto linea("Modelo");
    linea.escribir("  gpt-local \t");
    EXPECT_EQ(linea.leer(), "gpt-local");
    linea.escribir(QString());
    EXPECT_EQ(linea.leer(), "");

    CampoTexto varias("Notas", {.multilinea = true});
    auto* texto = qobject_cast<QTextEdit*>(varias.campo());
    ASSERT_NE(texto, nullptr);
    // Equal minimum and maximum fix the height of the multiline box at 72.
    EXPECT_EQ(texto->minimumHeight(), 72);
    EXPECT_EQ(texto->maximumHeight(), 72);
    // Only the outer white space goes; the line break between the two boundaries is content and
    // stays.
    varias.escribir("\n  Lindero norte\nLindero sur  \n\n");
    EXPECT_EQ(varias.leer(), "Lindero norte\nLindero sur");
    // Tags come back literally, so the text is taken as plain and not as rich text.
    varias.escribir("<b>negrita</b>");
    EXPECT_EQ(varias.leer(), "<b>negrita</b>");
    varias.escribir({});
    EXPECT_EQ(varias.leer(), "");
}

TEST(CampoTexto, LaAccionVaALaDerechaDelCampoComoBotonFantasma) {
    int pulsado = 0;
    CampoTexto campo("Carpeta", {.accion = std::pair{QString("Examinar…"), [&] { ++pulsado; }}});
    // With an action, the second item of the column is a nested row rather than the input itself,
    // which is why it is reached through layout() and not widget().
    auto* fila = qobject_cast<QHBoxLayout*>(campo.layout()->itemAt(1)->layout());
    ASSERT_NE(fila, nullptr);
    EXPECT_EQ(fila->spacing(), 8);
    ASSERT_EQ(fila->count(), 2);
    EXPECT_EQ(fila->itemAt(0)->widget(), campo.campo());
    // The stretch gives the spare width to the input, leaving the button at its own size.
    EXPECT_EQ(fila->stretch(0), 1);
    auto* boton = qobject_cast<QPushButton*>(fila->itemAt(1)->widget());
    ASSERT_NE(boton, nullptr);
    EXPECT_EQ(boton->text(), "Examinar…");
    EXPECT_EQ(boton->property("variante"), QVariant("fantasma"));
    boton->click();
    EXPECT_EQ(pulsado, 1);

    campo.resize(500, 80);
    // The field is not shown, so the layout has to be activated by hand before the geometries mean
    // anything.
    campo.layout()->activate();
    EXPECT_LT(campo.campo()->geometry().right(), boton->geometry().left());
    EXPECT_GT(campo.campo()->width(), boton->width());
}

TEST(CampoLista, EmpiezaVaciaConTodasLasOpciones) {
    int cambios = 0;
    CampoLista lista("Provincia", provincias(), {.al_cambiar = [&](const QString&) { ++cambios; }});
    EXPECT_TRUE(lista.campo()->isEditable());
    EXPECT_EQ(lista.campo()->count(), 3);
    EXPECT_EQ(lista.campo()->itemText(2), "La Vega");
    // An ordinary combo box would select its first entry when filled; this one must start blank,
    // and without reporting a change while it is being built.
    EXPECT_EQ(lista.leer(), "");
    EXPECT_EQ(lista.campo()->currentText(), "");
    EXPECT_EQ(cambios, 0);
    EXPECT_EQ(lista.layout()->count(), 3);
    EXPECT_EQ(lista.layout()->itemAt(1)->widget(), lista.campo());
    EXPECT_FALSE(lista.nota()->isVisibleTo(&lista));
}

TEST(CampoLista, AvisaDeCadaCambioDelTextoMostrado) {
    QStringList vistos;
    CampoLista lista("Municipio", provincias(),
                     {.al_cambiar = [&](const QString& texto) { vistos << texto; }});
    // Three routes lead to the callback: choosing an entry, escribir with a text that is not among
    // the options, and typing in the line edit.
    lista.campo()->setCurrentIndex(1);
    lista.escribir("Jarabacoa");
    EXPECT_EQ(lista.leer(), "Jarabacoa");
    lista.campo()->lineEdit()->setText(" Constanza ");
    EXPECT_EQ(lista.leer(), "Constanza");
    // The callback gets the text as shown, blanks included, although leer gives "Constanza" for
    // the same content.
    EXPECT_EQ(vistos, QStringList({"Santiago", "Jarabacoa", " Constanza "}));
    lista.escribir({});
    EXPECT_EQ(lista.leer(), "");
}

TEST(CampoLista, CambiarLasOpcionesConservaElTextoSinAvisar) {
    QStringList vistos;
    CampoLista lista("Municipio", provincias(),
                     {.al_cambiar = [&](const QString& texto) { vistos << texto; }});
    lista.campo()->lineEdit()->setText("Bonao");
    // Setting the text has already been reported once, so the record is emptied to leave just what
    // opciones might add.
    vistos.clear();
    lista.opciones({"Moca", "Salcedo"});
    EXPECT_EQ(lista.leer(), "Bonao");
    EXPECT_EQ(lista.campo()->count(), 2);
    EXPECT_EQ(lista.campo()->itemText(0), "Moca");
    EXPECT_TRUE(vistos.isEmpty());
    // Removing all the options keeps the text too, even though no entry is left to match it.
    lista.opciones({});
    EXPECT_EQ(lista.leer(), "Bonao");
}

TEST(CampoLista, AvisarFuncionaComoEnElCampoDeTexto) {
    CampoLista lista("Provincia", provincias(), {.ayuda = "Según el registro oficial."});
    EXPECT_TRUE(lista.nota()->isVisibleTo(&lista));
    lista.avisar("No está en el registro.", "aviso");
    EXPECT_EQ(lista.nota()->text(), "No está en el registro.");
    EXPECT_EQ(lista.nota()->styleSheet(), regla_de_nota("#90620B"));
    lista.avisar();
    EXPECT_EQ(lista.nota()->text(), "Según el registro oficial.");
}

}  // namespace
