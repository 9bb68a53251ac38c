/*
 * Keeps text keys in a credential store, converting between UTF-8 in memory and UTF-16
 * little-endian in the stored blob. Reading and deleting go through one lookup that accepts an
 * entry only when its stored user name matches, first at the plain service target and then at the
 * compound one. Writing always takes the plain target, after moving a copy of its previous
 * occupant to the compound target, so the two targets must be read in that same order to get the
 * newest key. No state is held here: the caller passes the store to each operation.
 */
#include "hub/nucleo/llavero.h"

#include <cstdint>

#include "plataforma/utf8.h"

namespace hub::nucleo::llavero {
namespace {

using plataforma::credenciales::Almacen;
using plataforma::credenciales::Credencial;

// Picks the sequence length from the code point's size, then emits six bits per continuation byte.
// U+00F1 takes the second branch: 0xC0 | 3 gives C3 and 0x80 | 0x31 gives B1. Surrogates are not
// checked here; desde_utf16 rejects or joins them before calling.
void anexar_utf8(char32_t punto, std::string& salida) {
    const auto byte = [&salida](std::uint32_t valor) { salida += static_cast<char>(valor); };
    if (punto < 0x80) {
        byte(punto);
    } else if (punto < 0x800) {
        byte(0xC0U | (punto >> 6U));
        byte(0x80U | (punto & 0x3FU));
    } else if (punto < 0x10000) {
        byte(0xE0U | (punto >> 12U));
        byte(0x80U | ((punto >> 6U) & 0x3FU));
        byte(0x80U | (punto & 0x3FU));
    } else {
        byte(0xF0U | (punto >> 18U));
        byte(0x80U | ((punto >> 12U) & 0x3FU));
        byte(0x80U | ((punto >> 6U) & 0x3FU));
        byte(0x80U | (punto & 0x3FU));
    }
}

void anexar_unidad(char16_t unidad, std::string& salida) {
    // The low byte goes first whatever the byte order of the machine: 0x00F1 is appended as F1 00.
    salida += static_cast<char>(unidad & 0xFFU);
    salida += static_cast<char>(unidad >> 8U);
}

// Strict UTF-16: an odd number of bytes or a surrogate without its partner gives none.
std::optional<std::string> desde_utf16(std::string_view bytes, bool mayor_primero) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto unidad = [&](std::size_t i) {
        // The cast to unsigned char matters where char is signed: a byte such as 0xE9 would
        // otherwise widen to a negative number and fill the upper bits of the unit.
        const auto alto = static_cast<unsigned char>(bytes[(2 * i) + (mayor_primero ? 0 : 1)]);
        const auto bajo = static_cast<unsigned char>(bytes[(2 * i) + (mayor_primero ? 1 : 0)]);
        return static_cast<char16_t>((alto << 8U) | bajo);
    };
    const std::size_t unidades = bytes.size() / 2;
    std::string texto;
    for (std::size_t i = 0; i < unidades; ++i) {
        const char16_t actual = unidad(i);
        // A low surrogate seen here has no high one before it, because a proper pair is consumed
        // whole further down.
        if (actual >= 0xDC00 && actual <= 0xDFFF) {
            return std::nullopt;
        }
        if (actual >= 0xD800 && actual <= 0xDBFF) {
            // Must precede the read of the partner, which would otherwise run past the end of the
            // bytes.
            if (i + 1 == unidades) {
                return std::nullopt;
            }
            // Advancing i here makes the loop step over both halves of the pair.
            const char16_t siguiente = unidad(++i);
            if (siguiente < 0xDC00 || siguiente > 0xDFFF) {
                return std::nullopt;
            }
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            anexar_utf8(0x10000 + ((char32_t{actual} - 0xD800) << 10U) + (siguiente - 0xDC00),
                        texto);
        } else {
            anexar_utf8(actual, texto);
        }
    }
    return texto;
}

// The user name is compared exactly, case included. A credential of another user is reported just
// like an absent one, which lets leer go on to the compound target and keeps borrar away from
// other users' entries.
std::optional<Credencial> leer_con_usuario(Almacen& almacen, std::string_view objetivo,
                                           std::string_view usuario) {
    auto credencial = almacen.leer(objetivo);
    if (credencial && credencial->usuario == usuario) {
        return credencial;
    }
    return std::nullopt;
}

}  // namespace

BlobIlegible::BlobIlegible() : Error("la clave guardada no es texto UTF-16 ni UTF-8") {}

NadaQueBorrar::NadaQueBorrar() : Error("no había ninguna clave que borrar") {}

std::string compuesto(std::string_view usuario, std::string_view servicio) {
    std::string objetivo(usuario);
    objetivo += '@';
    objetivo += servicio;
    return objetivo;
}

std::optional<std::string> leer(Almacen& almacen, std::string_view servicio,
                                std::string_view usuario) {
    auto credencial = leer_con_usuario(almacen, servicio, usuario);
    if (!credencial) {
        credencial = leer_con_usuario(almacen, compuesto(usuario, servicio), usuario);
    }
    if (!credencial) {
        return std::nullopt;
    }
    // Decoding happens after the choice of entry, so an unreadable blob at the service target
    // throws and does not fall back to the compound one. An empty blob is readable and gives an
    // empty key.
    auto texto = detalle::de_blob(credencial->blob);
    if (!texto) {
        throw BlobIlegible();
    }
    return texto;
}

// The earlier entry is copied byte for byte: a blob that this side cannot decode still belongs
// to whoever wrote it, and must neither be lost nor stop the new key from being stored.
void escribir(Almacen& almacen, std::string_view servicio, std::string_view usuario,
              std::string_view valor) {
    // Encoding comes before any access to the store, so a text that is not UTF-8 throws with the
    // stored entries untouched.
    auto blob = detalle::a_blob(valor);
    if (!blob) {
        throw BlobIlegible();
    }
    // The copy has to be made before the service target is overwritten; if it throws, the old
    // entry is still in place. It is also made when the earlier entry belongs to the same user,
    // whose older key then stays at the compound target, behind the new one in leer's order.
    if (const auto anterior = almacen.leer(servicio)) {
        almacen.escribir(compuesto(anterior->usuario, servicio), *anterior);
    }
    almacen.escribir(servicio, Credencial{.usuario = std::string(usuario),
                                          .blob = std::move(*blob),
                                          .comentario = std::string(COMENTARIO)});
}

void borrar(Almacen& almacen, std::string_view servicio, std::string_view usuario) {
    bool borrado = false;
    for (const std::string& objetivo : {std::string(servicio), compuesto(usuario, servicio)}) {
        if (leer_con_usuario(almacen, objetivo, usuario)) {
            // The call stands on the left of || so that it still runs once the first target has
            // been deleted; swapped, the second entry would survive.
            borrado = almacen.borrar(objetivo) || borrado;
        }
    }
    if (!borrado) {
        throw NadaQueBorrar();
    }
}

namespace detalle {

std::optional<std::string> a_blob(std::string_view texto) {
    if (!plataforma::utf8::es_valido(texto)) {
        return std::nullopt;
    }
    std::string blob;
    // Twice the input is an upper bound: sequences of one, two or three bytes become two bytes,
    // and those of four stay at four.
    blob.reserve(texto.size() * 2);
    for (std::size_t i = 0; i < texto.size();) {
        // The text is valid UTF-8: each sequence is whole.
        const auto secuencia = plataforma::utf8::secuencia(texto, i);
        const char32_t punto = secuencia.codigo;
        i += secuencia.largo;
        if (punto >= 0x10000) {
            // The offset above 0x10000 is split into its upper and lower ten bits. For U+1F600 the
            // offset is 0xF600, giving D83D and DE00, stored as 3D D8 00 DE.
            anexar_unidad(static_cast<char16_t>(0xD800 + ((punto - 0x10000) >> 10U)), blob);
            anexar_unidad(static_cast<char16_t>(0xDC00 + ((punto - 0x10000) & 0x3FFU)), blob);
        } else {
            anexar_unidad(static_cast<char16_t>(punto), blob);
        }
    }
    return blob;
}

std::optional<std::string> de_blob(std::string_view blob) {
    bool mayor_primero = false;
    std::string_view unidades = blob;
    if (blob.starts_with("\xFF\xFE")) {
        unidades.remove_prefix(2);
    } else if (blob.starts_with("\xFE\xFF")) {
        mayor_primero = true;
        unidades.remove_prefix(2);
    }
    if (auto texto = desde_utf16(unidades, mayor_primero)) {
        return texto;
    }
    // Reached only when the UTF-16 reading failed, through an odd length or an unpaired surrogate.
    // The whole blob is tested, mark included; FF and FE never occur in UTF-8, so a marked blob
    // with broken units ends as none.
    if (plataforma::utf8::es_valido(blob)) {
        return std::string(blob);
    }
    return std::nullopt;
}

}  // namespace detalle

}  // namespace hub::nucleo::llavero
