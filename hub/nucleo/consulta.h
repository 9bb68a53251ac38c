#pragma once

#include <string>
#include <vector>

#include "hub/nucleo/manifiesto.h"

// Asking the maker's update server what is published: one request, no retries.
namespace hub::nucleo::consulta {

// The body of the manifest at its address, read whole but never more than the size limit plus
// one byte, so that a larger body is refused as too large without being held. The errors of the
// opener unchanged.
[[nodiscard]] std::string traer_manifiesto();

// The verified entries the server publishes: the body above through manifiesto::leer.
[[nodiscard]] std::vector<manifiesto::Publicada> publicadas();

}  // namespace hub::nucleo::consulta
