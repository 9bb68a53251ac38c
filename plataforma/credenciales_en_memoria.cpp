/*
 * Keeps credentials in an ordered map and can throw a chosen Windows error in place of a read, a
 * write or a deletion. leer, escribir and borrar pass through quizas_fallar before they touch the
 * map, so a call made to fail leaves the entries as they were. poner skips both that check and the
 * count of changes.
 */
#include "plataforma/credenciales_en_memoria.h"

#include <utility>

#include "plataforma/error_windows.h"

namespace plataforma::credenciales {

void AlmacenEnMemoria::fallar_cuando(Fallo fallo) {
    fallo_ = std::move(fallo);
}

void AlmacenEnMemoria::poner(std::string objetivo, Credencial credencial) {
    entradas_.insert_or_assign(std::move(objetivo), std::move(credencial));
}

void AlmacenEnMemoria::quizas_fallar(Operacion operacion, std::string_view objetivo) const {
    if (!fallo_) {
        return;
    }
    if (const int codigo = fallo_(operacion, objetivo); codigo != 0) {
        throw ErrorWindows(codigo, "falló el almacén de credenciales en memoria");
    }
}

std::optional<Credencial> AlmacenEnMemoria::leer(std::string_view objetivo) {
    quizas_fallar(Operacion::leer, objetivo);
    if (const auto it = entradas_.find(objetivo); it != entradas_.end()) {
        return it->second;
    }
    return std::nullopt;
}

void AlmacenEnMemoria::escribir(std::string_view objetivo, const Credencial& credencial) {
    // Counted before the check that may throw, so a failed write still shows in cambios_pedidos.
    ++cambios_pedidos_;
    quizas_fallar(Operacion::escribir, objetivo);
    entradas_.insert_or_assign(std::string(objetivo), credencial);
}

bool AlmacenEnMemoria::borrar(std::string_view objetivo) {
    ++cambios_pedidos_;
    quizas_fallar(Operacion::borrar, objetivo);
    const auto it = entradas_.find(objetivo);
    if (it == entradas_.end()) {
        // A target that is not there is no error, though the attempt has been counted.
        return false;
    }
    entradas_.erase(it);
    return true;
}

}  // namespace plataforma::credenciales
