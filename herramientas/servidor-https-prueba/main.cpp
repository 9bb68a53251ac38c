// servidor-https-prueba: the loopback HTTPS server of the tests, as a command.
//
//   servidor-https-prueba --crear-ca CARPETA
//       makes a test authority: CARPETA/ca.pem (to be trusted by the client) and CARPETA/ca.key.
//   servidor-https-prueba --ca CARPETA [--archivos CARPETA] [--manifiesto ARCHIVO]
//                         [--puerto N] [--puerto-en ARCHIVO] [--vida SEGUNDOS]
//       serves on 127.0.0.1 until SIGTERM or SIGINT, or for SEGUNDOS (default 600); the valid
//       certificate on port N when given (a build configured for a fixed update port), else on any
//       free port. It prints one
//       line per port, "valido N", "ca_ajena N" and "otro_nombre N", and writes the valid port
//       alone to ARCHIVO once it listens. /manifiesto answers the current text of ARCHIVO, or,
//       with --falla-manifiesto FALLA, what the file FALLA says at that moment: "atasco" stalls,
//       "500" answers that status, anything else the text.
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "herramientas/servidor-https-prueba/servidor.h"

namespace {

using servidor_https_prueba::Autoridad;
using servidor_https_prueba::Certificado;
using servidor_https_prueba::Opciones;
using servidor_https_prueba::Servidor;

constexpr long VIDA_POR_OMISION = 600;

int uso() {
    std::cerr << "uso: servidor-https-prueba --crear-ca CARPETA\n"
                 "     servidor-https-prueba --ca CARPETA [--archivos CARPETA] "
                 "[--manifiesto ARCHIVO] [--falla-manifiesto ARCHIVO] [--puerto N] "
                 "[--puerto-en ARCHIVO] [--vida SEGUNDOS]\n";
    return 2;
}

std::string leer(const std::filesystem::path& ruta) {
    std::ifstream entrada(ruta, std::ios::binary);
    std::ostringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

// Written whole to a sibling and renamed, so that a script polling for it never reads half.
void escribir_puerto(const std::filesystem::path& ruta, std::uint16_t puerto) {
    const auto temporal = ruta.string() + ".tmp";
    {
        std::ofstream salida(temporal, std::ios::trunc);
        salida << puerto << '\n';
    }
    std::filesystem::rename(temporal, ruta);
}

// The whole text as a number within [minimo, maximo]; none otherwise.
std::optional<long> numero(const std::string& texto, long minimo, long maximo) {
    long valor = 0;
    const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (error != std::errc() || fin != texto.data() + texto.size() || valor < minimo ||
        valor > maximo) {
        return std::nullopt;
    }
    return valor;
}

int servir(const std::map<std::string, std::string>& opciones) {
    const auto dato = [&](const char* nombre, long por_omision) {
        const auto it = opciones.find(nombre);
        return it == opciones.end() ? std::optional<long>(por_omision)
                                    : numero(it->second, 0, std::numeric_limits<long>::max());
    };
    const auto vida = dato("--vida", VIDA_POR_OMISION);
    const auto puerto = dato("--puerto", 0);
    if (!vida || *vida == 0 || !puerto || *puerto > 65535) {
        return uso();
    }
    Opciones ajustes{.puerto = static_cast<std::uint16_t>(*puerto),
                     .vida = std::chrono::seconds(*vida)};
    if (const auto it = opciones.find("--archivos"); it != opciones.end()) {
        ajustes.archivos = it->second;
    }
    if (const auto it = opciones.find("--manifiesto"); it != opciones.end()) {
        ajustes.manifiesto = [ruta = it->second] { return leer(ruta); };
    }
    if (const auto it = opciones.find("--falla-manifiesto"); it != opciones.end()) {
        ajustes.modo_del_manifiesto = [ruta = it->second] {
            const std::string falla = leer(ruta);
            if (falla.starts_with("atasco")) {
                return servidor_https_prueba::Manifiesto::atasco;
            }
            return falla.starts_with("500") ? servidor_https_prueba::Manifiesto::error_500
                                            : servidor_https_prueba::Manifiesto::texto;
        };
    }
    // Signals are taken by this thread alone, before the server starts its own.
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGTERM);
    sigaddset(&senales, SIGINT);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);

    const Servidor servidor(Autoridad::cargar(opciones.at("--ca")), ajustes);
    std::cout << "valido " << servidor.puerto(Certificado::valido) << "\nca_ajena "
              << servidor.puerto(Certificado::ca_ajena) << "\notro_nombre "
              << servidor.puerto(Certificado::otro_nombre) << "\ncaducado "
              << servidor.puerto(Certificado::caducado) << std::endl;
    if (const auto it = opciones.find("--puerto-en"); it != opciones.end()) {
        escribir_puerto(it->second, servidor.puerto());
    }
    const timespec espera{*vida, 0};
    sigtimedwait(&senales, nullptr, &espera);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> opciones;
    for (int i = 1; i + 1 < argc; i += 2) {
        opciones[argv[i]] = argv[i + 1];
    }
    const std::set<std::string> conocidas{
        "--crear-ca",         "--ca",        "--archivos", "--manifiesto",
        "--falla-manifiesto", "--puerto-en", "--vida",     "--puerto"};
    if (argc % 2 == 0 || std::any_of(opciones.begin(), opciones.end(), [&](const auto& opcion) {
            return !conocidas.contains(opcion.first);
        })) {
        return uso();
    }
    try {
        if (opciones.size() == 1 && opciones.contains("--crear-ca")) {
            Autoridad::crear("Autoridad de pruebas").guardar(opciones.at("--crear-ca"));
            return 0;
        }
        if (!opciones.contains("--ca")) {
            return uso();
        }
        return servir(opciones);
    } catch (const std::exception& error) {
        std::cerr << "servidor-https-prueba: " << error.what() << '\n';
        return 1;
    }
}
