#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pruebas {

// A fresh private folder, removed with everything in it when the object goes.
class CarpetaTemporal {
  public:
    CarpetaTemporal();
    ~CarpetaTemporal();
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

    [[nodiscard]] const std::filesystem::path& ruta() const { return ruta_; }
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& resto) const {
        return ruta_ / resto;
    }

  private:
    std::filesystem::path ruta_;
};

// Sets (or, with none, unsets) one process environment variable for the object's lifetime.
class VariableTemporal {
  public:
    VariableTemporal(std::string nombre, const std::optional<std::string>& valor);
    ~VariableTemporal();
    VariableTemporal(const VariableTemporal&) = delete;
    VariableTemporal& operator=(const VariableTemporal&) = delete;

  private:
    std::string nombre_;
    std::optional<std::string> anterior_;
};

// The loopback servers of the tests are reached directly: drops the proxy variables of the
// user's environment for the whole test program and everything it starts. Called by the mains.
void sin_proxies();

// The id of a process that ran and has ended, for what must tell a dead owner from a live one.
[[nodiscard]] int pid_terminado();

// Whole-file helpers for fixtures.
[[nodiscard]] std::string leer_archivo(const std::filesystem::path& ruta);
void escribir_archivo(const std::filesystem::path& ruta, const std::string& contenido);

// Every regular file below the folders whose bytes hold one of the forms: where a secret that must
// never reach a file did.
[[nodiscard]] std::vector<std::filesystem::path> archivos_que_contienen(
    const std::vector<std::filesystem::path>& carpetas, const std::vector<std::string>& formas);

// The environment a test program runs in: no proxies, and the user-data root, the roaming
// application data and the uninstall registry in a private folder of its own, so no test writes
// into the real user's folders.
class EntornoAislado {
  public:
    EntornoAislado();

  private:
    CarpetaTemporal carpeta_;
    VariableTemporal raiz_;
    VariableTemporal appdata_;
    VariableTemporal registro_;
};

}  // namespace pruebas
