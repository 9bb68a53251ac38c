#pragma once

#include <cstdint>
#include <string>

// The manifest of published versions.
namespace hub::nucleo::manifiesto {

// One published entry of the manifest. Built once and never changed; it checks nothing itself
// (an install from a local installer file builds one with empty url and sha256).
struct Publicada {
    std::string clave;
    std::string version;
    std::string url;
    std::string sha256;  // lower-case hex
    std::uint64_t tamano = 0;
    std::string novedades;
};

}  // namespace hub::nucleo::manifiesto
