/*
 * Holds two trees of nodes, one for each root, in a state object that the registry shares with the
 * keys it opens. An open key remembers its root and the names leading to it, not a node, and walks
 * the tree again at each read, so deleting a key leaves no dangling pointer behind. Opening and
 * reading first ask the injected failure function and only then look at the tree. Writing and
 * deleting change the tree directly, and open keys see the change at their next read.
 */
#include "plataforma/registro_en_memoria.h"

#include <map>
#include <optional>
#include <string>

#include "plataforma/utf8.h"

namespace plataforma::registro {

namespace {

// The folded map key decides which node or value is meant. A sub-key keeps the spelling it was
// created with, while a value takes the spelling of its last write.
struct Nodo {
    std::string nombre;
    std::map<std::string, Nodo> hijos;                             // by folded name
    std::map<std::string, std::pair<std::string, Valor>> valores;  // by folded name
};

std::string unir(std::string_view base, std::string_view nombre) {
    std::string ruta(base);
    ruta += '\\';
    ruta += nombre;
    return ruta;
}

}  // namespace

// Owned jointly by the registry and its open keys, so a key remains usable after the registry
// object is gone.
struct RegistroEnMemoria::Estado {
    Nodo usuario_actual{"HKEY_CURRENT_USER", {}, {}};
    Nodo maquina_local{"HKEY_LOCAL_MACHINE", {}, {}};
    Fallo fallo;
    int abiertas = 0;

    Nodo& colmena(Raiz raiz) {
        return raiz == Raiz::usuario_actual ? usuario_actual : maquina_local;
    }

    // The Windows code this operation is to fail with; 0 lets it run.
    int fallo_pedido(Operacion operacion, std::string_view clave, std::string_view detalle) const {
        return fallo ? fallo(operacion, clave, detalle) : 0;
    }

    void quizas_fallar(Operacion operacion, std::string_view clave,
                       std::string_view detalle) const {
        if (const int codigo = fallo_pedido(operacion, clave, detalle); codigo != 0) {
            // The parameter does not hide the namespace of the same name: before a double colon,
            // lookup ignores variables.
            detalle::fallar(codigo, detalle.empty() ? std::string(clave) : unir(clave, detalle));
        }
    }

    // The node at `nombres` under the hive, or none when one of them is missing.
    Nodo* buscar(Raiz raiz, const std::vector<std::string>& nombres) {
        // With no names the loop does not run and the hive itself is the answer.
        Nodo* nodo = &colmena(raiz);
        for (const auto& nombre : nombres) {
            const auto it = nodo->hijos.find(utf8::plegar(nombre));
            if (it == nodo->hijos.end()) {
                return nullptr;
            }
            nodo = &it->second;
        }
        return nodo;
    }
};

namespace {

using Estado = RegistroEnMemoria::Estado;

// Copying is deleted so that each construction is matched by one destruction, which keeps the
// count of open keys exact.
class ClaveEnMemoria final : public Clave {
  public:
    ClaveEnMemoria(std::shared_ptr<Estado> estado, Raiz raiz, std::vector<std::string> nombres,
                   std::string ruta)
        : estado_(std::move(estado)),
          raiz_(raiz),
          nombres_(std::move(nombres)),
          ruta_(std::move(ruta)) {
        ++estado_->abiertas;
    }
    ~ClaveEnMemoria() override { --estado_->abiertas; }
    ClaveEnMemoria(const ClaveEnMemoria&) = delete;
    ClaveEnMemoria& operator=(const ClaveEnMemoria&) = delete;

    // Serves both the registry and open keys, extending the readable path and the list of names
    // together. From HKEY_CURRENT_USER and "Software\Uno", the path becomes
    // "HKEY_CURRENT_USER\Software\Uno" and the list gains "Software" and "Uno".
    static std::unique_ptr<Clave> abrir_bajo(const std::shared_ptr<Estado>& estado, Raiz raiz,
                                             std::vector<std::string> nombres, std::string ruta,
                                             std::string_view subruta) {
        for (const auto& nombre : detalle::partes(subruta)) {
            ruta = unir(ruta, nombre);
            nombres.push_back(nombre);
        }
        // Asked before the search, so an injected code wins even when the key is missing.
        estado->quizas_fallar(Operacion::abrir, ruta, {});
        if (estado->buscar(raiz, nombres) == nullptr) {
            detalle::fallar(NO_ENCONTRADO, ruta);
        }
        return std::make_unique<ClaveEnMemoria>(estado, raiz, std::move(nombres), std::move(ruta));
    }

    [[nodiscard]] std::unique_ptr<Clave> abrir(std::string_view ruta) const override {
        return abrir_bajo(estado_, raiz_, nombres_, ruta_, ruta);
    }

    [[nodiscard]] std::uint32_t contar_subclaves() const override {
        estado_->quizas_fallar(Operacion::contar, ruta_, {});
        return static_cast<std::uint32_t>(nodo().hijos.size());
    }

    [[nodiscard]] std::string nombre_de_subclave(std::uint32_t indice) const override {
        estado_->quizas_fallar(Operacion::nombrar, ruta_, std::to_string(indice));
        const auto& hijos = nodo().hijos;
        // Indices start at 0: with two sub-keys, 0 and 1 have names and 2 answers NO_HAY_MAS.
        if (indice >= hijos.size()) {
            detalle::fallar(NO_HAY_MAS, ruta_);
        }
        // Map iterators advance one step at a time, so the cost grows with the index. Adding or
        // deleting a sub-key can shift the indices after it.
        return std::next(hijos.begin(), indice)->second.nombre;
    }

    [[nodiscard]] Valor valor(std::string_view nombre) const override {
        std::error_code error;
        auto leido = valor(nombre, error);
        if (!leido) {
            throw std::system_error(error, unir(ruta_, nombre));
        }
        return std::move(*leido);
    }

    [[nodiscard]] std::optional<Valor> valor(std::string_view nombre,
                                             std::error_code& error) const override {
        error.clear();
        int codigo = estado_->fallo_pedido(Operacion::leer_valor, ruta_, nombre);
        // Searches directly instead of calling nodo(), which would throw when the key has been
        // deleted.
        const Nodo* nodo = estado_->buscar(raiz_, nombres_);
        if (codigo == 0 && nodo != nullptr) {
            if (const auto it = nodo->valores.find(utf8::plegar(nombre));
                it != nodo->valores.end()) {
                return it->second.second;
            }
        }
        // An injected code comes first; otherwise a deleted key and an absent value both give
        // NO_ENCONTRADO.
        error = error_windows(codigo != 0 ? codigo : NO_ENCONTRADO);
        return std::nullopt;
    }

  private:
    // The key's node, looked up afresh: a key deleted while open answers "not found".
    const Nodo& nodo() const {
        const Nodo* nodo = estado_->buscar(raiz_, nombres_);
        if (nodo == nullptr) {
            detalle::fallar(NO_ENCONTRADO, ruta_);
        }
        return *nodo;
    }

    std::shared_ptr<Estado> estado_;
    Raiz raiz_;
    std::vector<std::string> nombres_;
    std::string ruta_;
};

}  // namespace

RegistroEnMemoria::RegistroEnMemoria() : estado_(std::make_shared<Estado>()) {}
RegistroEnMemoria::~RegistroEnMemoria() = default;

// The function sits in the shared state, so it also applies to keys that are already open.
void RegistroEnMemoria::fallar_cuando(Fallo fallo) {
    estado_->fallo = std::move(fallo);
}

int RegistroEnMemoria::claves_abiertas() const {
    return estado_->abiertas;
}

std::unique_ptr<Clave> RegistroEnMemoria::abrir(Raiz raiz, std::string_view ruta) const {
    return ClaveEnMemoria::abrir_bajo(estado_, raiz, {}, std::string(nombre_de_raiz(raiz)), ruta);
}

void RegistroEnMemoria::poner_valores(Raiz raiz, std::string_view ruta,
                                      const std::vector<std::pair<std::string, Valor>>& valores) {
    Nodo* nodo = &estado_->colmena(raiz);
    std::string que(nombre_de_raiz(raiz));
    const auto nombres = detalle::partes(ruta);
    // A path without names would put the values on the hive itself, so it is refused.
    if (nombres.empty()) {
        detalle::fallar(PARAMETRO_INCORRECTO, que);
    }
    for (const auto& nombre : nombres) {
        // Extended before the check, so a failure names the path up to and including the rejected
        // name.
        que = unir(que, nombre);
        if (!detalle::nombre_admisible(nombre)) {
            detalle::fallar(PARAMETRO_INCORRECTO, que);
        }
        // An existing node is left untouched, with its spelling, values and sub-keys; only a new
        // one receives the name as written here.
        auto [it, nuevo] = nodo->hijos.try_emplace(utf8::plegar(nombre));
        if (nuevo) {
            it->second.nombre = nombre;
        }
        nodo = &it->second;
    }
    for (const auto& [nombre, valor] : valores) {
        // Replaces spelling and data together. If the list repeats a name, even in another letter
        // case, the last entry stays.
        nodo->valores.insert_or_assign(utf8::plegar(nombre), std::pair{nombre, valor});
    }
}

void RegistroEnMemoria::borrar_clave(Raiz raiz, std::string_view ruta) {
    auto nombres = detalle::partes(ruta);
    const std::string que = unir(nombre_de_raiz(raiz), ruta);
    if (nombres.empty()) {
        detalle::fallar(PARAMETRO_INCORRECTO, que);
    }
    // The last name is split off because erasing has to happen in the parent's map.
    const std::string ultimo = utf8::plegar(nombres.back());
    nombres.pop_back();
    Nodo* padre = estado_->buscar(raiz, nombres);
    // Nodes hold their children by value, so one erase removes the whole subtree. A missing parent
    // and a missing key give the same code.
    if (padre == nullptr || padre->hijos.erase(ultimo) == 0) {
        detalle::fallar(NO_ENCONTRADO, que);
    }
}

}  // namespace plataforma::registro
