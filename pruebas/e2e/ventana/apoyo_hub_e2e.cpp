/*
 * Prepares what the hub finds around it in a test and runs it as a child process. Manifest entries
 * are built from the installer fixtures, installed programs are written to a registry kept in
 * files, and the environment points the hub at those same folders. Programs have to be registered
 * before the hub runs, and both ways of running it share that environment, a time limit and
 * captured output.
 */
#include "pruebas/e2e/ventana/apoyo_hub_e2e.h"

#include <openssl/evp.h>

#include <array>
#include <iomanip>
#include <sstream>

namespace pruebas::hub_e2e {

namespace {

std::string sha256(const std::string& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> resumen{};
    unsigned int largo = 0;
    EVP_Digest(bytes.data(), bytes.size(), resumen.data(), &largo, EVP_sha256(), nullptr);
    std::ostringstream hex;
    for (unsigned int i = 0; i < largo; ++i) {
        // setw lasts for one insertion, so it is repeated for each byte; without it 10 would give
        // "a" and not "0a". The cast prints a number instead of a character. The 32 bytes give 64
        // digits.
        hex << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(resumen.at(i));
    }
    return hex.str();
}

}  // namespace

nlohmann::json Banco::entrada(const std::string& clave, const std::string& version,
                              const std::string& archivo, const std::optional<std::string>& sha) {
    // The argument of value_or is evaluated even when sha is given, so the fixture file must exist
    // in either case. The size is a fixed figure, not the file's own.
    return {{"clave", clave},
            {"version", version},
            {"url", url("/archivos/" + archivo)},
            {"sha256", sha.value_or(sha256(leer_archivo(instaladores() / archivo)))},
            {"tamano", 1048576}};
}

void Banco::instalar(const std::string& clave, const std::string& nombre,
                     const std::string& version) const {
    using plataforma::registro::Valor;
    plataforma::registro::RegistroEnArchivos(casa_ / "registro")
        .poner_valores(plataforma::registro::Raiz::usuario_actual,
                       R"(Software\Microsoft\Windows\CurrentVersion\Uninstall\)" + nombre + "_is1",
                       {{"DisplayName", Valor::cadena(nombre + " (Vendrasil)")},
                        {"DisplayVersion", Valor::cadena(version)},
                        {"VendrasilProducto", Valor::cadena(clave)}});
}

plataforma::Entorno Banco::entorno() const {
    plataforma::Entorno entorno = plataforma::entorno_actual();
    // A display inherited from the session running the tests must not reach the hub; xvfb-run
    // supplies its own afterwards.
    for (const char* fuera : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"}) {
        entorno.erase(fuera);
    }
    // These folders match the variables ConVentana sets for the window in this process, so both
    // see the same programs and settings. Change them together.
    entorno["APPDATA"] = (casa_ / "datos").string();
    entorno["VENDRASIL_REGISTRO"] = (casa_ / "registro").string();
    entorno["VENDRASIL_HOME"] = (casa_ / "documentos").string();
    entorno["TEMP"] = (casa_ / "temp").string();
    entorno["HOME"] = casa_.ruta().string();
    entorno[plataforma::VARIABLE_LANZADOR] = VENDRASIL_INNO_SIMULADO;
    return entorno;
}

plataforma::Terminado Banco::hub(const std::vector<std::string>& argumentos,
                                 const std::optional<plataforma::Entorno>& entorno) const {
    std::vector<std::string> orden{VENDRASIL_HUB_E2E};
    orden.insert(orden.end(), argumentos.begin(), argumentos.end());
    // The parameter hides the method of the same name, hence this->entorno(). A given environment
    // replaces the default whole; it is not merged with it.
    return plataforma::ejecutar(orden, {.limite = std::chrono::seconds(60),
                                        .carpeta = casa_.ruta(),
                                        .entorno = entorno.value_or(this->entorno()),
                                        .capturar = true});
}

plataforma::Terminado Banco::hub_con_pantalla(const std::vector<std::string>& argumentos) const {
    // -a picks a free display number, so a display already in use does not stop the run.
    std::vector<std::string> orden{"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1600x1000x24",
                                   VENDRASIL_HUB_E2E};
    orden.insert(orden.end(), argumentos.begin(), argumentos.end());
    return plataforma::ejecutar(orden, {.limite = std::chrono::seconds(60),
                                        .carpeta = casa_.ruta(),
                                        .entorno = entorno(),
                                        .capturar = true});
}

}  // namespace pruebas::hub_e2e
