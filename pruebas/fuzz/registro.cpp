// The file-backed registry reading a values file of any content, as the installed-tools reader
// does: only failures of the system may come out of the registry, and the reader absorbs them.
#include "plataforma/registro.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "hub/nucleo/instalado.h"

namespace {

namespace fs = std::filesystem;

class Carpeta {
  public:
    Carpeta() : ruta_(fs::temp_directory_path() / ("fuzz-registro-" + std::to_string(::getpid()))) {
        fs::create_directories(ruta_ / "HKEY_CURRENT_USER" / "Entrada");
    }
    ~Carpeta() {
        std::error_code ignorado;
        fs::remove_all(ruta_, ignorado);
    }
    Carpeta(const Carpeta&) = delete;
    Carpeta& operator=(const Carpeta&) = delete;
    [[nodiscard]] const fs::path& ruta() const { return ruta_; }

  private:
    fs::path ruta_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
    static const Carpeta carpeta;
    {
        std::ofstream archivo(carpeta.ruta() / "HKEY_CURRENT_USER" / "Entrada" / "valores.json",
                              std::ios::binary | std::ios::trunc);
        archivo.write(reinterpret_cast<const char*>(datos), static_cast<std::streamsize>(tamano));
    }
    const plataforma::registro::RegistroEnArchivos registro(carpeta.ruta());
    const auto entrada = registro.abrir(plataforma::registro::Raiz::usuario_actual, "Entrada");
    (void)hub::nucleo::instalado::detalle::leer(*entrada);
    return 0;
}
