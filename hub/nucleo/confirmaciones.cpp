/*
 * Builds the Spanish texts shown or logged around updates: the size figures, the boxes for one or
 * several updates, the batch's log lines and its closing summary. Sizes go through one path:
 * negatives become 0, the sum is kept in 128 bits, and en_megas rounds at the very end. The
 * functions keep no state and touch neither the network nor the disk; they only turn entries and
 * results into text.
 */
#include "hub/nucleo/confirmaciones.h"

#include <algorithm>

#include "hub/nucleo/catalogo.h"

namespace hub::nucleo::confirmaciones {
namespace {

// Wide enough for any number of sizes of 63 bits each: a hostile manifest cannot make the total
// wrap round to something small.
__extension__ using Bytes = unsigned __int128;

// The clamp has to come before the cast: -1 converted to an unsigned type would become an enormous
// size.
Bytes tamano_de(const Publicada& publicada) {
    return static_cast<Bytes>(std::max<std::int64_t>(publicada.tamano, 0));
}

// std::to_string has no 128-bit overload, so digits are peeled off from the right and put in
// front. The do-while makes zero come out as "0" and not as empty text.
std::string decimal(Bytes valor) {
    std::string digitos;
    do {
        digitos.insert(digitos.begin(), static_cast<char>('0' + static_cast<int>(valor % 10)));
        valor /= 10;
    } while (valor != 0);
    return digitos;
}

// Whole MB with an exact half going to the even neighbour, in integers so nothing is lost.
std::string en_megas(Bytes bytes) {
    constexpr auto MEGA = static_cast<Bytes>(BYTES_POR_MEGA);
    Bytes megas = bytes / MEGA;
    // Doubling the remainder compares it with half a MB without fractions. 1572864 bytes leave
    // 524288, doubled exactly one MB: a tie, and since 1 is odd the result is 2. 2621440 bytes tie
    // as well, but 2 is even and stays 2.
    const Bytes doble_resto = (bytes % MEGA) * 2;
    if (doble_resto > MEGA || (doble_resto == MEGA && megas % 2 == 1)) {
        ++megas;
    }
    return decimal(megas);
}

std::string nombre_de(const std::string& clave) {
    const auto* app = catalogo::por_clave(clave);
    return app != nullptr ? app->nombre : clave;
}

std::string juntas(const std::vector<std::string>& piezas, std::string_view union_) {
    std::string texto;
    for (const auto& pieza : piezas) {
        // The separator depends on the text so far, not on the position, so an empty first piece
        // would get none after it.
        if (!texto.empty()) {
            texto += union_;
        }
        texto += pieza;
    }
    return texto;
}

}  // namespace

std::string megas(std::int64_t bytes) {
    return en_megas(static_cast<Bytes>(std::max<std::int64_t>(bytes, 0)));
}

std::string megas_en_total(const std::vector<Publicada>& publicadas) {
    Bytes total = 0;
    for (const auto& publicada : publicadas) {
        // Adding before rounding matters: two downloads of 524288 bytes show 0 MB each, yet
        // together they are 1 MB.
        total += tamano_de(publicada);
    }
    return en_megas(total);
}

std::string texto_de_actualizacion(std::string_view nombre, const Publicada& publicada,
                                   std::string_view prosa) {
    std::string texto = std::string(nombre) + " " + publicada.version + "\n" + "Descarga de " +
                        megas(publicada.tamano) + " MB\n\n";
    if (prosa.empty()) {
        // Saying that the version tells nothing is an answer; an empty space looks like a fault.
        texto += "Esta versión no dice qué cambió.\nPuede preguntar antes de instalarla.";
    } else {
        texto += prosa;
    }
    return texto;
}

std::string texto_de_varias(const std::vector<Publicada>& pendientes) {
    std::string texto = "Se instalarán " + std::to_string(pendientes.size()) +
                        " actualizaciones, una tras otra:\n\n";
    for (const auto& publicada : pendientes) {
        texto += "  · " + nombre_de(publicada.clave) + "  " + publicada.version + "\n";
    }
    texto += "\nDescarga total de " + megas_en_total(pendientes) +
             " MB. Puede tardar varios minutos; los programas que se actualicen deben estar "
             "cerrados.";
    return texto;
}

// `i` is printed as it comes, so the caller must count from 1.
std::string linea_de_tanda(std::size_t i, std::size_t total, const Publicada& publicada) {
    return "tanda: " + std::to_string(i) + " de " + std::to_string(total) + " · " +
           publicada.clave + " " + publicada.version;
}

std::string linea_de_resultado(const Resultado& resultado) {
    return "tanda (" + resultado.clave + "): " + resultado.detalle;
}

Resumen resumen_de_tanda(const std::vector<Resultado>& resultados) {
    std::size_t hechas = 0;
    std::vector<std::string> fallidas;
    for (const auto& resultado : resultados) {
        if (resultado.instalado) {
            ++hechas;
        } else {
            fallidas.push_back(resultado.clave);
        }
    }
    // An empty list also lands here and reports "0 actualizada(s)." as complete. With three
    // results where velma failed, the other branch gives "2 actualizada(s); 1 no: velma." and the
    // pointer to the log.
    if (fallidas.empty()) {
        return {.texto = std::to_string(hechas) + " actualizada(s).", .todas = true};
    }
    return {.texto = std::to_string(hechas) + " actualizada(s); " +
                     std::to_string(fallidas.size()) + " no: " + juntas(fallidas, ", ") +
                     ". Mire el registro para el detalle.",
            .todas = false};
}

}  // namespace hub::nucleo::confirmaciones
