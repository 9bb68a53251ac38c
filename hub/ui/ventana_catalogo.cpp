// Reading the installed tools and repainting the column of cards.
#include <QVBoxLayout>
#include <exception>

#include "hub/nucleo/bitacora.h"
#include "hub/nucleo/catalogo.h"
#include "hub/nucleo/diagnostico.h"
#include "hub/nucleo/instalado.h"
#include "hub/ui/textos.h"
#include "hub/ui/ventana.h"
#include "vendrasil_ui/escala.h"

namespace hub::ui::ventana {

namespace bitacora = nucleo::bitacora;
namespace instalado = nucleo::instalado;

Instaladas VentanaHub::_leer_instaladas() {
    // Counted before reading, so a failed read is numbered too; _pintar_catalogo relies on 1
    // meaning the first.
    ++_lecturas;
    Instaladas encontradas;
    try {
        for (auto& puesta : instalado::instaladas()) {
            std::string clave = puesta.clave();
            // emplace keeps the first entry when two share a key.
            encontradas.emplace(std::move(clave), std::move(puesta));
        }
    } catch (const std::exception& error) {
        bitacora::anotar_error("lectura " + std::to_string(_lecturas) + " del registro", error);
        // A failure part-way discards what was gathered: callers get the whole reading or nothing,
        // and a failed read looks to them like a zero.
        encontradas.clear();
    }
    std::set<std::string> claves;
    for (const auto& [clave, puesta] : encontradas) {
        claves.insert(clave);
    }
    bitacora::anotar(textos::linea_de_lectura(_lecturas, claves));
    return encontradas;
}

void VentanaHub::_pintar_catalogo() {
    const Instaladas encontradas = _leer_instaladas();
    // Built where it will live: a styled tree that is reparented is polished all over again.
    auto* contenido = new QWidget(_lista->viewport());
    auto* columna = new QVBoxLayout(contenido);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(vendrasil_ui::escala::Espacio::MD);
    // Drops the pointers to the old cards, not the cards themselves; the map must be filled again
    // before _aplicar_publicadas runs.
    _tarjetas.clear();
    for (const auto& app : nucleo::catalogo::APLICACIONES()) {
        const auto it = encontradas.find(app.clave);
        const std::optional<Instalada> puesta =
            it == encontradas.end() ? std::nullopt : std::optional<Instalada>(it->second);
        // Built into the content, so each card is polished once, where it will live.
        auto* tarjeta = new detalle::TarjetaApp(app, puesta, this, contenido);
        _tarjetas[app.clave] = tarjeta;
        columna->addWidget(tarjeta);
    }
    columna->addStretch(1);
    _lista->poner(contenido);
    _aplicar_publicadas();

    const int cuenta = static_cast<int>(encontradas.size());
    _c_instaladas->poner(cuenta);
    _ultima_cuenta = cuenta;
    if (cuenta == 0) {
        // A zero on the first read is retried once, after 1200 ms; if read 2 also finds none, it
        // is explained. The window is the timer's context, so the retry dies with it.
        if (_lecturas == 1) {
            QTimer::singleShot(REINTENTO_CERO_MS, this, [this] { releer_catalogo(); });
        } else {
            _explicar_cero();
        }
    }
}

void VentanaHub::releer_catalogo() {
    _pintar_catalogo();
}

// Only the count is compared: going from 2 to 3 repaints, while a new version of the same tool
// does not. A failed read returns without touching the cards, and reads made here leave _lecturas
// alone.
void VentanaHub::_releer_si_cambio() {
    int cuenta = 0;
    try {
        cuenta = static_cast<int>(instalado::instaladas().size());
    } catch (const std::exception& error) {
        bitacora::anotar_error("relectura periódica", error);
        return;
    }
    if (cuenta == _ultima_cuenta) {
        return;
    }
    bitacora::anotar("relectura periódica: la cuenta pasó de " + std::to_string(_ultima_cuenta) +
                     " a " + std::to_string(cuenta) + "; se repinta");
    releer_catalogo();
}

void VentanaHub::changeEvent(QEvent* evento) {
    // The event arrives on losing activation as well; the second test keeps the reread to the
    // moment the window becomes active.
    if (evento->type() == QEvent::ActivationChange && isActiveWindow()) {
        _releer_si_cambio();
    }
    vendrasil_ui::tema::Ventana::changeEvent(evento);
}

void VentanaHub::_explicar_cero() {
    nlohmann::ordered_json informe;
    try {
        informe = instalado::como_json(instalado::diagnostico());
    } catch (const std::exception& error) {
        bitacora::anotar_error("diagnóstico", error);
        _informar(QStringLiteral("No hay herramientas detectadas y el diagnóstico falló; revise la "
                                 "bitácora en %APPDATA%\\Vendrasil\\Hub."),
                  QStringLiteral("aviso"));
        return;
    }
    // Saved before the notice is worded, since aviso_de_cero needs to know whether saving worked.
    const bool guardado = _guardar_diagnostico(informe);
    bitacora::anotar("cero persistente · " + textos::resumen_de_ramas(informe), "AVISO");
    _informar(textos::aviso_de_cero(informe, guardado), QStringLiteral("aviso"));
}

// Turns a failure into false, so that the explanation still reaches the user without the file.
bool VentanaHub::_guardar_diagnostico(const nlohmann::ordered_json& informe) {
    try {
        nucleo::diagnostico::guardar(informe);
        return true;
    } catch (const std::exception& error) {
        bitacora::anotar_error("guardar diagnóstico", error);
        return false;
    }
}

}  // namespace hub::ui::ventana
