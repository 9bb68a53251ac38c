#pragma once

// The hub with test settings, run as a process against the loopback update server on its fixed
// port: what the window's end-to-end tests share.
#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "herramientas/firmar-manifiesto/firmante.h"
#include "herramientas/servidor-https-prueba/servidor.h"
#include "hub/ui/ventana.h"
#include "plataforma/procesos.h"
#include "plataforma/registro.h"
#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/claves.h"
#include "pruebas/apoyo/conductor.h"

namespace pruebas::hub_e2e {

inline std::filesystem::path instaladores() {
    return VENDRASIL_INSTALADORES_DE_PRUEBA;
}

// A folder of the test's own for the hub's data, registry and temporary files, the update server
// on the port the hub was built for, and the hub run as a command.
class Banco {
  public:
    Banco() { std::filesystem::create_directories(casa_ / "temp"); }

    // Starts the server; `modo` chooses what /manifiesto does, `certificado` what the port shows.
    void servir(servidor_https_prueba::Certificado certificado =
                    servidor_https_prueba::Certificado::valido) {
        servidor_.reset();
        servidor_ = std::make_unique<servidor_https_prueba::Servidor>(
            servidor_https_prueba::Autoridad::cargar(VENDRASIL_AUTORIDAD_DE_PRUEBA),
            servidor_https_prueba::Opciones{.archivos = instaladores(),
                                            .manifiesto =
                                                [this] {
                                                    ++pedidos_;
                                                    return *manifiesto_;
                                                },
                                            .modo_del_manifiesto = [this] { return modo_->load(); },
                                            .puerto = VENDRASIL_PUERTO_HUB_E2E,
                                            .certificado_del_puerto = certificado});
    }

    // Publishes these entries, signed with the test key (or with `firmante`).
    void publicar(const std::vector<nlohmann::json>& entradas,
                  const std::optional<herramientas::firmante::Firmante>& firmante = std::nullopt) {
        const auto propio = herramientas::firmante::Firmante(claves::privada());
        *manifiesto_ = firmante.value_or(propio).sobre_firmado({{"aplicaciones", entradas}});
    }

    // The body /manifiesto serves as it stands, signed or not.
    void servir_texto(std::string texto) { *manifiesto_ = std::move(texto); }

    void fallar(servidor_https_prueba::Manifiesto modo) { modo_->store(modo); }

    // The entry of an installer fixture as the maker would publish it.
    [[nodiscard]] static nlohmann::json entrada(const std::string& clave,
                                                const std::string& version,
                                                const std::string& archivo,
                                                const std::optional<std::string>& sha = {});

    [[nodiscard]] static std::string url(const std::string& ruta) {
        return "https://127.0.0.1:" + std::to_string(VENDRASIL_PUERTO_HUB_E2E) + ruta;
    }

    // Writes a tool's uninstall entry as its installer would.
    void instalar(const std::string& clave, const std::string& nombre,
                  const std::string& version) const;

    // The environment of the hub: this test's folders, no display unless given one.
    [[nodiscard]] plataforma::Entorno entorno() const;

    // Runs the hub with these arguments (its path comes first by itself).
    [[nodiscard]] plataforma::Terminado hub(
        const std::vector<std::string>& argumentos,
        const std::optional<plataforma::Entorno>& entorno = {}) const;

    // The same under xvfb-run, with a display.
    [[nodiscard]] plataforma::Terminado hub_con_pantalla(
        const std::vector<std::string>& argumentos) const;

    [[nodiscard]] const CarpetaTemporal& casa() const { return casa_; }
    [[nodiscard]] std::filesystem::path hub_datos() const {
        return casa_ / "datos" / "Vendrasil" / "Hub";
    }
    [[nodiscard]] int pedidos() const { return pedidos_; }

  private:
    CarpetaTemporal casa_;
    std::shared_ptr<std::string> manifiesto_ = std::make_shared<std::string>();
    std::shared_ptr<std::atomic<servidor_https_prueba::Manifiesto>> modo_ =
        std::make_shared<std::atomic<servidor_https_prueba::Manifiesto>>(
            servidor_https_prueba::Manifiesto::texto);
    std::atomic<int> pedidos_ = 0;
    std::unique_ptr<servidor_https_prueba::Servidor> servidor_;
};

// The window of the hub in this process, over a Banco's folders and the installer simulator.
class ConVentana : public testing::Test {
  protected:
    ~ConVentana() override {
        if (ventana_) {
            (void)esperar_a([this] { return ventana_->_hilos.empty(); }, std::chrono::seconds(20));
        }
    }

    // Made and shown on first use, so that a test can prepare the registry and settings first.
    hub::ui::ventana::VentanaHub& ventana() {
        if (!ventana_) {
            ventana_ = std::make_unique<hub::ui::ventana::VentanaHub>();
            ventana_->show();
        }
        return *ventana_;
    }
    [[nodiscard]] QString aviso() const { return ventana_->_aviso->texto()->text(); }

    Banco banco_;
    VariableTemporal registro_{"VENDRASIL_REGISTRO", (banco_.casa() / "registro").string()};
    VariableTemporal datos_{"APPDATA", (banco_.casa() / "datos").string()};
    VariableTemporal documentos_{"VENDRASIL_HOME", (banco_.casa() / "documentos").string()};
    VariableTemporal temporal_{"TEMP", (banco_.casa() / "temp").string()};
    VariableTemporal lanzador_{plataforma::VARIABLE_LANZADOR, VENDRASIL_INNO_SIMULADO};
    std::unique_ptr<hub::ui::ventana::VentanaHub> ventana_;
};

}  // namespace pruebas::hub_e2e
