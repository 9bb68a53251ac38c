/*
 * Checks the signing of executables and the checking of signatures with three kinds of tool: none
 * at all, shell scripts that record what they were given, and the real one against a time-stamping
 * service on this machine. The certificate path and password reach the code through environment
 * variables set for each test. Several tests hold the same rule from different sides: the password
 * must not show up in the explanation, the arguments or the environment of a child process. The
 * last tests cover how the tool is found, using folders built for the purpose.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pruebas/apoyo/apoyo.h"
#include "pruebas/apoyo/sellado.h"
#include "pruebas/vendrasil_comun/fixturas_pe.h"
#include "vendrasil_comun/entregable.h"
#include "vendrasil_comun/firma.h"

namespace {

namespace firma = vendrasil_comun::firma;
namespace pe = pruebas::pe;

// Has to be the password that `firmante.pfx` opens with, since the `FirmaReal` tests really sign
// with the pair.
const char* const CLAVE = "clave de pruebas";

// The certificate and password in the environment for the test's lifetime.
struct ConCertificado {
    pruebas::VariableTemporal pfx{std::string(firma::VARIABLE_PFX),
                                  pe::certificado("firmante.pfx").string()};
    pruebas::VariableTemporal clave{std::string(firma::VARIABLE_CLAVE), CLAVE};
};

// Signs offline: the time stamp comes from a loopback time-stamping service with the test
// time-stamping certificate, asked through the same option as the real one, and the check
// trusts the test CA.
class SinRed {
  public:
    // `-CAfile` covers the signer's certificate chain and `-TSA-CAfile` that of the time stamp;
    // the same test CA vouches for both. The address belongs to the service held as a member, so
    // keep this object alive while its options are in use.
    [[nodiscard]] firma::Opciones opciones() const {
        return {.sello = servicio_.url(),
                .confianza = {"-CAfile", pe::certificado("ca.pem").string(), "-TSA-CAfile",
                              pe::certificado("ca.pem").string()}};
    }
    [[nodiscard]] std::string url() const { return servicio_.url(); }

  private:
    pruebas::ServicioDeSellos servicio_{pe::certificado("")};
};

// Captures the path by value because the returned options may outlive the argument. The time-stamp
// address and trust settings keep their defaults.
firma::Opciones con_herramienta(const std::filesystem::path& ruta) {
    return {.herramienta = [ruta] { return std::optional(ruta); }};
}

TEST(Firmar, ExplicaPorQueNoFirmaAntesDeBuscarLaHerramienta) {
    const pruebas::CarpetaTemporal carpeta;
    const auto falta = carpeta / "no-existe.pfx";
    const auto existe = pe::certificado("firmante.pfx").string();
    const std::string sin_pfx =
        "Sin firmar: no está VENDRASIL_FIRMA_PFX. El cliente verá el aviso de «editor "
        "desconocido» de Windows al abrirlo.";
    const std::string sin_clave =
        "Sin firmar: está VENDRASIL_FIRMA_PFX pero falta VENDRASIL_FIRMA_CLAVE.";
    struct Caso {
        std::optional<std::string> pfx;
        std::optional<std::string> clave;
        std::string explicacion;
    };
    // The cases follow the order of the checks: certificate variable, certificate file, password,
    // tool. An empty variable counts as an unset one. `a.exe` is never created, and no explanation
    // mentions it, because each of these reasons is found first.
    const std::vector<Caso> casos{
        {std::nullopt, CLAVE, sin_pfx},
        {"", CLAVE, sin_pfx},
        {falta.string(), CLAVE, "Sin firmar: no existe el certificado " + falta.string() + "."},
        {existe, std::nullopt, sin_clave},
        {existe, "", sin_clave},
        {existe, CLAVE, "Sin firmar: no se encontró signtool.exe. Viene con el SDK de Windows 10."},
    };
    // Records whether the tool lookup was called, to show that the earlier reasons return before
    // any search.
    bool buscada = false;
    const firma::Opciones sin_herramienta{.herramienta = [&] {
        buscada = true;
        return std::optional<std::filesystem::path>();
    }};
    for (const Caso& caso : casos) {
        const pruebas::VariableTemporal pfx(std::string(firma::VARIABLE_PFX), caso.pfx);
        const pruebas::VariableTemporal clave(std::string(firma::VARIABLE_CLAVE), caso.clave);
        buscada = false;
        EXPECT_EQ(firma::firmar(carpeta / "a.exe", sin_herramienta),
                  std::pair(false, caso.explicacion));
        // Compares addresses, which works because `caso` is a reference into the vector: only the
        // last case may reach the lookup.
        EXPECT_EQ(buscada, &caso == &casos.back()) << caso.explicacion;
        // `hay_certificado` asks only whether the variable holds something, so it is true even for
        // the case whose certificate file does not exist.
        EXPECT_EQ(firma::hay_certificado(), caso.pfx.has_value() && !caso.pfx->empty());
    }
}

// A stand-in for the tool that records its arguments and environment, echoes the password it
// reads and fails.
std::filesystem::path herramienta_falsa(const pruebas::CarpetaTemporal& carpeta,
                                        const std::string& antes) {
    // The script notes its arguments one per line, reads the password from whatever file follows
    // `-readpass`, and repeats it on both standard output and standard error. The leading spaces,
    // the CRLF and the blank line at the end give the clean-up something to remove. `antes` is
    // pasted into a quoted printf format, so it must not contain a percent sign, a backslash or a
    // single quote.
    auto ruta = carpeta / "herramienta";
    pruebas::escribir_archivo(ruta,
                              "#!/bin/sh\n"
                              "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argumentos.txt\"\n"
                              "env > \"$(dirname \"$0\")/entorno.txt\"\n"
                              "while [ $# -gt 0 ]; do\n"
                              "  [ \"$1\" = -readpass ] && clave=$(cat \"$2\")\n"
                              "  shift\n"
                              "done\n"
                              "printf '  " +
                                  antes +
                                  "%s no abre el certificado;\\r\\n' \"$clave\"\n"
                                  "printf 'repito: %s\\n\\n' \"$clave\" >&2\n"
                                  "exit 1\n");
    std::filesystem::permissions(ruta, std::filesystem::perms::owner_all);
    return ruta;
}

TEST(Firmar, LaContrasenaNuncaSaleYLaSalidaSeCortaEn400Caracteres) {
    const ConCertificado certificado;
    // Ends up with four entries: `a.exe`, the script and the two text files the script writes. Any
    // further entry at the end of the test would be a leftover of the signing.
    const pruebas::CarpetaTemporal carpeta;
    const auto objetivo = carpeta / "a.exe";
    pruebas::escribir_archivo(objetivo, "original");

    const auto [firmado, explicacion] =
        firma::firmar(objetivo, con_herramienta(herramienta_falsa(carpeta, "la clave ")));
    EXPECT_FALSE(firmado);
    // Standard output comes before standard error, the password is masked in both, the carriage
    // return is gone and the outer blanks are trimmed.
    EXPECT_EQ(explicacion, "signtool falló:\nla clave … no abre el certificado;\nrepito: …");
    const std::string argumentos = pruebas::leer_archivo(carpeta / "argumentos.txt");
    EXPECT_EQ(argumentos.find(CLAVE), std::string::npos) << argumentos;
    // "-" would be a file of that name for osslsigncode 2.5, Debian 12's own.
    EXPECT_NE(argumentos.find("-readpass\n/dev/stdin\n"), std::string::npos) << argumentos;
    const std::string entorno = pruebas::leer_archivo(carpeta / "entorno.txt");
    EXPECT_EQ(entorno.find(CLAVE), std::string::npos) << entorno;
    // Neither the password nor the name of its variable may be there, while the certificate
    // variable must be. That shows the environment is passed on with the password taken out, not
    // simply emptied.
    EXPECT_EQ(entorno.find(firma::VARIABLE_CLAVE), std::string::npos) << entorno;
    EXPECT_NE(entorno.find(firma::VARIABLE_PFX), std::string::npos) << entorno;
    EXPECT_EQ(pruebas::leer_archivo(objetivo), "original");

    // 395 characters before the password: the cut falls inside where the password stood.
    const std::string relleno(395, 'x');
    const auto largo =
        firma::firmar(objetivo, con_herramienta(herramienta_falsa(carpeta, relleno))).second;
    // The 395 characters, the one-character mask and the four of " no " make 400. Cutting before
    // masking would have kept the first five letters of the password, no longer recognisable as
    // the whole. The space left at the end shows that trimming comes before the cut.
    EXPECT_EQ(largo, "signtool falló:\n" + relleno + "… no ");
    // The private folder the signed copy would have gone to is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(carpeta.ruta()),
                            std::filesystem::directory_iterator()),
              4);
}

// A stand-in that succeeds: it copies -in to -out and records, per command, its arguments and
// whether the password variable reached its environment.
TEST(Firmar, PorOmisionSellaEnElServicioDeLaCasaYLaClaveNoLlegaAlEntornoDeLaHerramienta) {
    const ConCertificado certificado;
    const pruebas::CarpetaTemporal carpeta;
    const auto ruta = carpeta / "herramienta";
    // The output file is named after the first argument, which gives `sign.txt` and `verify.txt`.
    // `grep -c` adds the number of environment lines that mention the password variable as the
    // last line. A command without `-out` copies nothing and still exits with 0.
    pruebas::escribir_archivo(ruta,
                              "#!/bin/sh\n"
                              "aqui=$(dirname \"$0\")\n"
                              "printf '%s\\n' \"$@\" > \"$aqui/$1.txt\"\n"
                              "env | grep -c VENDRASIL_FIRMA_CLAVE >> \"$aqui/$1.txt\"\n"
                              "while [ $# -gt 1 ]; do\n"
                              "  case $1 in -in) in=$2;; -out) out=$2;; esac\n"
                              "  shift\n"
                              "done\n"
                              "[ -z \"$out\" ] || cp \"$in\" \"$out\"\n");
    std::filesystem::permissions(ruta, std::filesystem::perms::owner_all);
    const auto objetivo = carpeta / "a.exe";
    pruebas::escribir_archivo(objetivo, "original");

    // No time-stamp address is given in the options, so the default one must appear both in the
    // explanation and after `-ts` in the arguments. The certificate is named by its file name,
    // without its folder.
    EXPECT_EQ(firma::firmar(objetivo, con_herramienta(ruta)),
              std::pair(true, "Firmado con firmante.pfx y sellado en " + std::string(firma::SELLO) +
                                  "."));
    // The script examines nothing, so this passes on its exit status of 0 alone.
    EXPECT_TRUE(firma::esta_firmado(objetivo, con_herramienta(ruta)));
    const std::string firmar = pruebas::leer_archivo(carpeta / "sign.txt");
    EXPECT_NE(firmar.find("\n-ts\n" + std::string(firma::SELLO) + "\n"), std::string::npos)
        << firmar;
    // A final line of 0 means that no line of the script's environment named the password
    // variable.
    EXPECT_TRUE(firmar.ends_with("\n0\n")) << firmar;
    EXPECT_TRUE(pruebas::leer_archivo(carpeta / "verify.txt").ends_with("\n0\n"));
}

TEST(SalidaLimpia, EnmascaraAntesDeRecortarYCuentaCaracteres) {
    EXPECT_EQ(firma::detalle::salida_limpia("  ñandú\r\nsecreto secreto\n ", "secreto"),
              "ñandú\n… …");
    // The mask is the 400th character and just fits. Cut first, the text would have ended in the
    // `s` of the password, which the mask could no longer match.
    EXPECT_EQ(firma::detalle::salida_limpia(std::string(399, 'a') + "secreto", "secreto"),
              std::string(399, 'a') + "…");
    const std::string enes = [] {
        std::string texto;
        for (int i = 0; i < 500; ++i) {
            texto += "ñ";
        }
        return texto;
    }();
    // Each `ñ` takes two bytes in UTF-8, so the limit of 400 characters keeps 800 bytes of the
    // 1000. A limit counted in bytes would keep only 200 letters.
    EXPECT_EQ(firma::detalle::salida_limpia(enes, "x"), enes.substr(0, 800));
}

class FirmaReal : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(PE32yPE32mas, FirmaReal, testing::ValuesIn(pe::ARQUITECTURAS));

TEST_P(FirmaReal, FirmarYLuegoComprobarEsVerdadYUnByteCambiadoLoDeshace) {
    const ConCertificado certificado;
    const SinRed red;
    const auto sin_red = [&] { return red.opciones(); };
    const pruebas::CarpetaTemporal carpeta;
    const auto objetivo = carpeta / "marca.exe";
    // Works on a copy because signing replaces the target in place and the fixture is shared with
    // other tests.
    std::filesystem::copy_file(pe::fixtura(std::string("marca") + GetParam()), objetivo);
    // Shows that the file starts out unsigned, so the true result further down can only come from
    // the signing.
    EXPECT_FALSE(firma::esta_firmado(objetivo, sin_red()));

    EXPECT_EQ(firma::firmar(objetivo, sin_red()),
              std::pair(true, "Firmado con firmante.pfx y sellado en " + red.url() + "."));
    EXPECT_TRUE(firma::esta_firmado(objetivo, sin_red()));
    // The inspection gets the same signing options, since it needs the test CA to accept this
    // signature.
    const auto revision =
        vendrasil_comun::entregable::revisar(objetivo, {.exigir_firma = true, .firma = sin_red()});
    EXPECT_TRUE(revision.firmado);
    // The streamed text is evaluated only if the check fails, and then the fault list has at least
    // one entry for `front()` to return.
    EXPECT_TRUE(revision.apto()) << revision.faltas.front();
    // Only the temporary signed copy was written beside the target, and it is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(carpeta.ruta()),
                            std::filesystem::directory_iterator()),
              1);

    std::string bytes = pruebas::leer_archivo(objetivo);
    // Flips one bit and leaves the size alone. The byte must lie in content that the signature's
    // digest covers, which a third of the way into the file is meant to ensure.
    bytes[bytes.size() / 3] = static_cast<char>(bytes[bytes.size() / 3] ^ 0x01);
    pruebas::escribir_archivo(objetivo, bytes);
    EXPECT_FALSE(firma::esta_firmado(objetivo, sin_red()));
}

TEST(FirmaReal, UnObjetivoQueNoExisteLoDiceLaHerramienta) {
    const ConCertificado certificado;
    const SinRed red;
    const auto sin_red = [&] { return red.opciones(); };
    const pruebas::CarpetaTemporal carpeta;
    // One target is missing from a folder that exists, the other lies in a folder that does not.
    // Both get as far as the tool, whose wording is its own, so the test asks only for some text
    // after the heading.
    for (const auto& objetivo : {carpeta / "no-existe.exe", carpeta / "no-hay/a.exe"}) {
        const auto [firmado, explicacion] = firma::firmar(objetivo, sin_red());
        EXPECT_FALSE(firmado);
        EXPECT_TRUE(explicacion.starts_with("signtool falló:\n")) << explicacion;
        EXPECT_GT(explicacion.size(), std::string("signtool falló:\n").size());
    }
    // Neither a temporary copy nor the missing `no-hay` folder may have been created along the
    // way.
    EXPECT_TRUE(std::filesystem::is_empty(carpeta.ruta()));
}

// The loopback time-stamping service answers through `openssl ts`; a stand-in for openssl first
// on PATH notes whether the password reached its environment and hands over to the real one.
TEST(FirmaReal, ElAyudanteDelServicioDeSellosNoRecibeLaClave) {
    const ConCertificado certificado;
    const pruebas::CarpetaTemporal herramientas;
    // `${PATH#*:}` drops everything up to the first colon, which is this script's own folder.
    // Without that, `exec openssl` would find the script again and loop. It relies on the folder
    // being the first entry of PATH.
    pruebas::escribir_archivo(
        herramientas / "openssl",
        "#!/bin/sh\n"
        "env | grep -c VENDRASIL_FIRMA_CLAVE >> \"$(dirname \"$0\")/clave.txt\"\n"
        "PATH=${PATH#*:} exec openssl \"$@\"\n");
    std::filesystem::permissions(herramientas / "openssl", std::filesystem::perms::owner_all);
    // Set before the service is built, so the service already runs under the changed PATH whenever
    // it looks for openssl.
    const pruebas::VariableTemporal path(
        "PATH", herramientas.ruta().string() + ":" + plataforma::entorno_actual().at("PATH"));
    const SinRed red;
    const pruebas::CarpetaTemporal carpeta;
    const auto objetivo = carpeta / "marca.exe";
    std::filesystem::copy_file(pe::fixtura("marca-64"), objetivo);

    EXPECT_TRUE(firma::firmar(objetivo, red.opciones()).first);
    EXPECT_EQ(pruebas::leer_archivo(herramientas / "clave.txt"), "0\n");
}

TEST(EstaFirmado, FalsoSinHerramientaOSinArchivo) {
    const pruebas::CarpetaTemporal carpeta;
    // The temporary `SinRed` lasts until the end of the whole expression, so its service is there
    // for the entire call.
    EXPECT_FALSE(firma::esta_firmado(carpeta / "no-existe.exe", SinRed().opciones()));
    EXPECT_FALSE(firma::esta_firmado(pe::fixtura("marca-64"), {.herramienta = [] {
                                         return std::optional<std::filesystem::path>();
                                     }}));
}

TEST(Herramienta, SoloEnLasEntradasAbsolutasDelPath) {
    const pruebas::CarpetaTemporal carpeta;
    for (const char* sub : {"a", "b", "c"}) {
        std::filesystem::create_directories(carpeta / sub);
    }
    pruebas::escribir_archivo(carpeta / "b/osslsigncode", "");
    pruebas::escribir_archivo(carpeta / "c/osslsigncode", "#!/bin/sh\n");
    std::filesystem::permissions(carpeta / "c/osslsigncode", std::filesystem::perms::owner_all);
    // A relative entry naming a folder that holds the tool is still skipped.
    const auto antes = std::filesystem::current_path();
    // The working folder is moved so that the relative entry `c` really leads to a usable tool;
    // otherwise skipping it would prove nothing.
    std::filesystem::current_path(carpeta.ruta());
    // The entries are tried in turn: `c` is relative, the next is empty, `a` holds no tool and `b`
    // holds a file that was never made executable. Only the absolute path to `c` qualifies.
    const std::string path = "c::" + (carpeta / "a").string() + ":" + (carpeta / "b").string() +
                             ":" + (carpeta / "c").string();
    EXPECT_EQ(firma::detalle::herramienta_en_path(path), carpeta / "c/osslsigncode");
    EXPECT_EQ(firma::detalle::herramienta_en_path("c:b"), std::nullopt);
    // The working folder belongs to the whole process, so it is put back for later tests. The
    // checks above are EXPECTs, which carry on after a failure and still reach this line.
    std::filesystem::current_path(antes);
}

TEST(Herramienta, ElSdkMasAltoPorNombreQueTengaLaDeX64) {
    struct Caso {
        std::vector<std::string> con_herramienta;
        std::vector<std::string> sin_herramienta;
        std::optional<std::string> elegida;
    };
    // The versions under `sin_herramienta` do get a `signtool.exe`, but in `x86`. In the second
    // case the higher name is therefore passed over and 10.0.19041.0 is chosen.
    const std::vector<Caso> casos{
        {{"10.0.19041.0", "10.0.22621.0"}, {}, "10.0.22621.0"},
        {{"10.0.19041.0"}, {"10.0.22621.0"}, "10.0.19041.0"},
        // By name, not by version: 10.0.9999.0 before 10.0.26100.0, a letter before a digit.
        {{"10.0.26100.0", "10.0.9999.0"}, {}, "10.0.9999.0"},
        {{"10.0.26100.0", "X64"}, {}, "X64"},
        {{}, {"10.0.22621.0"}, std::nullopt},
    };
    for (const Caso& caso : casos) {
        // A new folder for each case keeps one case's versions from being found in the next.
        const pruebas::CarpetaTemporal kits;
        for (const auto& nombre : caso.con_herramienta) {
            std::filesystem::create_directories(kits / nombre / "x64");
            // An empty file without execute permission is enough here: this lookup goes by
            // presence, unlike the one through PATH.
            pruebas::escribir_archivo(kits / nombre / "x64" / "signtool.exe", "");
        }
        for (const auto& nombre : caso.sin_herramienta) {
            std::filesystem::create_directories(kits / nombre / "x86");
            pruebas::escribir_archivo(kits / nombre / "x86" / "signtool.exe", "");
        }
        const auto elegida = firma::detalle::signtool_en_kits(kits.ruta());
        if (caso.elegida) {
            EXPECT_EQ(elegida, kits / *caso.elegida / "x64" / "signtool.exe");
        } else {
            EXPECT_EQ(elegida, std::nullopt);
        }
    }
    // A kits folder that does not exist means no tool, not an error.
    EXPECT_EQ(firma::detalle::signtool_en_kits("/no/existe"), std::nullopt);
}

}  // namespace
