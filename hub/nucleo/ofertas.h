#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/nucleo/manifiesto.h"

// What the window offers once it knows what the update server publishes: which card gets an
// update, which an install from the server, whether the hub itself is newer, and the texts that
// go with them. Nothing here touches a widget, the network or the registry.
namespace hub::nucleo::ofertas {

using manifiesto::Publicada;

// The most code points of release notes that a card shows on its one line.
inline constexpr std::size_t TOPE_NOVEDADES = 160;

// The release notes of a card, condensed to one line.
struct LineaDeNovedades {
    std::string corta;   // what the card shows: at most the limit, then "…"; empty hides it
    std::string entera;  // the whole condensed line, for the tooltip
};

// Condenses release notes already turned into prose: every run of white space (line breaks
// included) becomes one blank, nothing at either end, and a line longer than `tope` code points
// is cut there, the white space at the cut dropped, and ends in "…".
[[nodiscard]] LineaDeNovedades linea_de_novedades(std::string_view prosa,
                                                  std::size_t tope = TOPE_NOVEDADES);

// The cards now shown, by the key of their tool: whether each shows an installed tool.
using Tarjetas = std::map<std::string, bool>;

// How a manifest read is spread over the window.
struct Reparto {
    std::optional<Publicada> hub;            // a hub newer than the running one
    std::vector<Publicada> actualizaciones;  // offered as updates, to the cards of their keys
    std::vector<Publicada> instalaciones;    // offered as installs, to the cards of their keys
    std::vector<Publicada> pendientes;       // the tool updates pending, for the batch
};

// `pendientes` are the entries whose tool is installed now in an older version, as the
// installer's reckoning gives them; the cards' own view of what is installed decides the
// install offers. Entries without a card (the hub's among them) are offered nowhere.
[[nodiscard]] Reparto repartir(const std::vector<Publicada>& publicadas,
                               const std::vector<Publicada>& pendientes, const Tarjetas& tarjetas,
                               std::string_view version_del_hub);

// The batch button: its text always carries the count; it is shown from two on.
[[nodiscard]] std::string texto_de_todas(std::size_t pendientes);
[[nodiscard]] bool se_ofrecen_todas(std::size_t pendientes);

// Notices and the log line of an update check.
[[nodiscard]] std::string aviso_del_hub(const Publicada& hub);
[[nodiscard]] std::string aviso_de_pendientes(std::size_t pendientes);
// After "Instalar" asked the server for a tool that its manifest does not publish.
[[nodiscard]] std::string no_publicada(std::string_view nombre);
[[nodiscard]] std::string linea_del_manifiesto(std::size_t publicadas, std::size_t pendientes);

}  // namespace hub::nucleo::ofertas
