#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hub/nucleo/instalador.h"
#include "hub/nucleo/manifiesto.h"

// What the user reads before an update is downloaded, and what the batch of updates says while
// it runs and when it ends. Sizes are in MB of 1048576 bytes, rounded half to even.
namespace hub::nucleo::confirmaciones {

using instalador::Resultado;
using manifiesto::Publicada;

// Bytes in one MB.
inline constexpr std::int64_t BYTES_POR_MEGA = 1048576;

// A download size in whole MB, without separators. A size below 0 is no size and shows 0.
[[nodiscard]] std::string megas(std::int64_t bytes);

// The sum of the entries' sizes, added in bytes and rounded once; it cannot overflow.
[[nodiscard]] std::string megas_en_total(const std::vector<Publicada>& publicadas);

// The single-update box: name and version, the download size, then the release notes whole,
// or two fixed lines when the notes say nothing. `prosa` is the notes already made prose.
[[nodiscard]] std::string texto_de_actualizacion(std::string_view nombre,
                                                 const Publicada& publicada,
                                                 std::string_view prosa);

// The batch box: every entry by its tool's name (its key when the catalogue does not know it)
// and version, then the total download size.
[[nodiscard]] std::string texto_de_varias(const std::vector<Publicada>& pendientes);

// The hub log's line before each entry of a batch.
[[nodiscard]] std::string linea_de_tanda(std::size_t i, std::size_t total,
                                         const Publicada& publicada);

// The hub log's line of one entry's outcome.
[[nodiscard]] std::string linea_de_resultado(const Resultado& resultado);

// The notice that ends a batch.
struct Resumen {
    std::string texto;
    bool todas = false;  // every entry updated: the notice says it was done, else it warns
};
[[nodiscard]] Resumen resumen_de_tanda(const std::vector<Resultado>& resultados);

}  // namespace hub::nucleo::confirmaciones
