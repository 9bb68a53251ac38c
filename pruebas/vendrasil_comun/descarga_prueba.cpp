// The shared download: the partial file, its bound, what a failure leaves, and the private
// folders a killed download leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pruebas/apoyo/apoyo.h"
#include "vendrasil_comun/descarga.h"
#include "vendrasil_comun/resumen.h"

namespace {

namespace fs = std::filesystem;
namespace descarga = vendrasil_comun::descarga;

// A stream of `piezas` copies of `pieza`, then the end, or a failure when `falla` is set.
class Manantial : public vendrasil_comun::https::Flujo {
  public:
    Manantial(std::string pieza, std::size_t piezas, bool falla = false)
        : pieza_(std::move(pieza)), quedan_(piezas), falla_(falla) {}

    std::string leer(std::size_t /*maximo*/) override {
        if (quedan_ == 0) {
            if (falla_) {
                throw std::runtime_error("se cortó");
            }
            return {};
        }
        --quedan_;
        return pieza_;
    }

  private:
    std::string pieza_;
    std::size_t quedan_;
    bool falla_;
};

descarga::AbrirFlujo manantial(std::string pieza, std::size_t piezas, bool falla = false) {
    return [=] { return std::make_unique<Manantial>(pieza, piezas, falla); };
}

std::string sha256(std::string_view bytes) {
    vendrasil_comun::resumen::Resumen resumen;
    resumen.agregar(bytes);
    return resumen.hexadecimal();
}

class Descarga : public testing::Test {
  protected:
    pruebas::CarpetaTemporal carpeta_;
    fs::path parcial_ = carpeta_ / ".brelo-1.0.parcial";
};

TEST_F(Descarga, ElParcialEsDelDuenoLlevaLaHuellaYSoloElColocarleDaNombre) {
    pruebas::escribir_archivo(parcial_, "resto de otra vez");
    {
        auto bajada = descarga::bajar(manantial("abc", 3), parcial_, descarga::tope(9));
        EXPECT_EQ(bajada.sha256(), sha256("abcabcabc"));
        EXPECT_EQ(pruebas::leer_archivo(parcial_), "abcabcabc");
        EXPECT_EQ(fs::status(parcial_).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_TRUE(bajada.colocar(carpeta_ / "brelo.exe"));
    }
    EXPECT_FALSE(fs::exists(parcial_));
    EXPECT_EQ(pruebas::leer_archivo(carpeta_ / "brelo.exe"), "abcabcabc");

    // Not placed: the object takes its file with it.
    { const auto bajada = descarga::bajar(manantial("x", 1), parcial_, {}); }
    EXPECT_FALSE(fs::exists(parcial_));
}

TEST_F(Descarga, PasarElTopeDetieneLaDescargaYDiceQueTopeEra) {
    struct Caso {
        descarga::Tope tope;
        std::string mensaje;
    };
    const std::vector<Caso> casos{
        {descarga::tope(30955),
         "llegaron más de 30955 bytes, más de lo que el manifiesto publica para este instalador: "
         "se detuvo la descarga."},
        {{.bytes = 30955, .publicado = false},
         "llegaron más de 30955 bytes, el tope de una descarga cuyo tamaño no se publica: se "
         "detuvo la descarga."},
    };
    for (const auto& caso : casos) {
        try {
            // Endless for any practical purpose: far more than the bound.
            static_cast<void>(
                descarga::bajar(manantial(std::string(20000, 'x'), 1000000), parcial_, caso.tope));
            ADD_FAILURE() << "no se detuvo";
        } catch (const descarga::Excedida& error) {
            EXPECT_EQ(std::string(error.what()), caso.mensaje);
        }
        EXPECT_TRUE(fs::is_empty(carpeta_.ruta()));
    }
    EXPECT_EQ(descarga::tope(0).bytes, descarga::TOPE_SIN_TAMANO);
    EXPECT_FALSE(descarga::tope(-5).publicado);
}

TEST_F(Descarga, UnFalloNoDejaNadaYLlegaTalCual) {
    EXPECT_THROW(static_cast<void>(descarga::bajar(manantial("abc", 5, true), parcial_, {})),
                 std::runtime_error);
    EXPECT_TRUE(fs::is_empty(carpeta_.ruta()));

    // A server that cannot be reached leaves no file at all, not even an empty one.
    const descarga::AbrirFlujo inalcanzable =
        []() -> std::unique_ptr<vendrasil_comun::https::Flujo> {
        throw std::runtime_error("sin conexión");
    };
    EXPECT_THROW(static_cast<void>(descarga::bajar(inalcanzable, parcial_, {})),
                 std::runtime_error);
    EXPECT_TRUE(fs::is_empty(carpeta_.ruta()));
}

TEST_F(Descarga, SoloSeBarrenLasCarpetasPropiasCuyoProcesoTermino) {
    const std::string muerto = std::to_string(pruebas::pid_terminado());
    const auto crear = [this](const std::string& nombre) {
        fs::create_directories(carpeta_ / nombre / "dentro");
        pruebas::escribir_archivo(carpeta_ / nombre / "dentro" / "x.parcial", "a medias");
        return carpeta_ / nombre;
    };
    const auto abandonada = crear("vendrasil-" + muerto + "-aB3dE6");
    const std::vector<fs::path> quedan{
        crear("vendrasil-1-aB3dE6"),                                   // a live process
        crear("vendrasil-" + std::to_string(::getpid()) + "-aB3dE6"),  // this one
        crear("vendrasil-prueba-aB3dE6"),                              // another kind of folder
        crear("vendrasil-" + muerto + "-corto"),                       // not the private form
        crear("vendrasil-actualizacion-" + muerto + "-aB3dE6"),        // another prefix's
        crear("otra-" + muerto + "-aB3dE6"),
    };
    // A link named like an abandoned folder is not followed.
    const auto apuntada = crear("apuntada");
    fs::create_directory_symlink(apuntada, carpeta_ / ("vendrasil-" + muerto + "-zZ9yY8"));

    descarga::detalle::barrer_abandonadas_en(carpeta_.ruta(), "vendrasil");
    EXPECT_FALSE(fs::exists(abandonada));
    for (const auto& carpeta : quedan) {
        EXPECT_TRUE(fs::exists(carpeta / "dentro" / "x.parcial")) << carpeta;
    }
    EXPECT_TRUE(fs::exists(apuntada / "dentro" / "x.parcial"));

    const pruebas::VariableTemporal temp("TEMP", carpeta_.ruta().string());
    const auto propia = descarga::carpeta_privada("vendrasil");
    EXPECT_TRUE(descarga::es_carpeta_privada(propia, "vendrasil"));
    EXPECT_FALSE(descarga::es_carpeta_privada(propia, "vendrasil-actualizacion"));
    descarga::quitar_propias("vendrasil");
    EXPECT_FALSE(fs::exists(propia));
    EXPECT_FALSE(fs::exists(quedan[1])) << "también es de este proceso";
    EXPECT_TRUE(fs::exists(quedan[0]));
}

// On a temporary folder shared by several users, a folder named like one of ours may belong to
// someone else, even with this process's id in its name: neither the sweep nor the removal on
// the way out touches what it holds.
TEST_F(Descarga, LasCarpetasDeOtroUsuarioNoSeQuitanNuncaAunqueLlevenNuestroNombre) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "hace falta poder dar una carpeta a otro usuario";
    }
    constexpr uid_t NADIE = 65534;
    const pruebas::VariableTemporal temp("TEMP", carpeta_.ruta().string());
    std::vector<fs::path> ajenas;
    for (const auto pid : {pruebas::pid_terminado(), static_cast<int>(::getpid())}) {
        const auto ajena = carpeta_ / ("vendrasil-" + std::to_string(pid) + "-oT4rO5");
        fs::create_directories(ajena);
        pruebas::escribir_archivo(ajena / "suyo.txt", "de otro usuario");
        ASSERT_EQ(::chown(ajena.c_str(), NADIE, NADIE), 0);
        ASSERT_EQ(::chown((ajena / "suyo.txt").c_str(), NADIE, NADIE), 0);
        ajenas.push_back(ajena);
    }
    descarga::barrer_abandonadas("vendrasil");
    descarga::quitar_propias("vendrasil");
    for (const auto& ajena : ajenas) {
        EXPECT_TRUE(fs::exists(ajena / "suyo.txt")) << ajena;
    }
}

}  // namespace
