#pragma once

// The interface kit's one entry: the public names of its three modules and the kit's version.
// Everything else (escalar, poner_en_castellano, sitio_para_las_tildes, the details of each
// module) is reached through its module only.

#include <string_view>

#include "vendrasil_ui/escala.h"
#include "vendrasil_ui/tema.h"
#include "vendrasil_ui/widgets.h"

namespace vendrasil_ui {

inline constexpr std::string_view VERSION = "2.3.0";

using escala::Color;
using escala::Espacio;
using escala::factor;
using escala::FACTOR_MAXIMO;
using escala::FACTOR_MINIMO;
using escala::fijar_factor;
using escala::Fuente;
using escala::RADIO;
using tema::aplicar;
using tema::Dialogo;
using tema::hoja_de_estilos;
using tema::reaplicar;
using tema::Ventana;
using widgets::Aviso;
using widgets::Banda;
using widgets::Boton;
using widgets::Cabecera;
using widgets::CampoLista;
using widgets::CampoTexto;
using widgets::Cifra;
using widgets::Desplazable;
using widgets::etiqueta;
using widgets::Insignia;
using widgets::ModeloDataFrame;
using widgets::ModeloTabla;
using widgets::Pasos;
using widgets::ROL_ORDEN;
using widgets::Separador;
using widgets::Tabla;
using widgets::Tarjeta;

}  // namespace vendrasil_ui
