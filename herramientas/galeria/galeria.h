#pragma once

#include <QString>
#include <memory>

#include "vendrasil_ui/vendrasil_ui.h"

// A window that shows every piece of the interface kit, for looking at the house style and for
// checking its pictures.
namespace galeria {

struct Galeria {
    std::unique_ptr<vendrasil_ui::Ventana> ventana;
    vendrasil_ui::Cabecera* cabecera = nullptr;
    vendrasil_ui::Boton* primario = nullptr;
    vendrasil_ui::Tarjeta* tarjeta = nullptr;
    vendrasil_ui::Aviso* aviso = nullptr;
    vendrasil_ui::Desplazable* columna = nullptr;
    vendrasil_ui::Banda* pie = nullptr;
};

// Builds the window (not shown) with the theme already applied to the application.
[[nodiscard]] Galeria construir();

// Makes the window tall enough for the whole column to show without scrolling.
void desplegar(Galeria& galeria);

// Draws the window off-screen, whole, and saves it as a PNG picture. False when it cannot be
// written.
[[nodiscard]] bool guardar_foto(Galeria& galeria, const QString& ruta);

}  // namespace galeria
