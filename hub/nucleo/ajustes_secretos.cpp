/*
 * Keeps the table of AI providers, derives the table of secrets from it, and stores, reads,
 * removes and copies one key per secret in a credential store. Public calls check the name against
 * that table before they use the store, and the forms without a store argument open the user's own
 * and hand it to the other form. Reading tries the secret's own target and then the earlier
 * scheme's, while writing goes to the own target alone. Read failures end as an empty text, so
 * callers can't tell them from a key that was never stored.
 */
#include <exception>

#include "hub/nucleo/ajustes.h"
#include "hub/nucleo/llavero.h"
#include "plataforma/utf8.h"

namespace hub::nucleo::ajustes {
namespace {

// The pointer leads into the static table of SECRETOS, so it stays valid after the call.
const Secreto* secreto(std::string_view nombre) {
    for (const auto& [clave, fila] : SECRETOS()) {
        if (clave == nombre) {
            return &fila;
        }
    }
    return nullptr;
}

// servicio_de comes through here, so whatever builds a target name refuses an unknown secret, even
// when there is no store.
void exigir_secreto(std::string_view nombre) {
    if (secreto(nombre) == nullptr) {
        throw SecretoDesconocido("secreto desconocido: '" + std::string(nombre) + "'");
    }
}

// The key stored for the service and user name, trimmed; the empty text when there is no store,
// nothing is stored or the store fails in any way.
std::string del_llavero(Llavero* llavero, std::string_view servicio, std::string_view nombre) {
    if (llavero == nullptr) {
        return "";
    }
    try {
        const auto valor = llavero::leer(*llavero, servicio, nombre);
        // A stored value of nothing but white space becomes empty here and so counts as no key.
        return valor ? std::string(plataforma::utf8::recortar(*valor)) : "";
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace

const std::vector<std::pair<std::string, Proveedor>>& PROVEEDORES() {
    // Built once, on first use, and constant from then on, which is what lets proveedor hand out
    // pointers to its rows. The texts that follow go to the user or to the launched tools as they
    // stand.
    static const std::vector<std::pair<std::string, Proveedor>> tabla{
        {"anthropic", {.nombre = "Anthropic (Claude)", .variable = "ANTHROPIC_API_KEY"}},
        {"gemini", {.nombre = "Google (Gemini)", .variable = "GEMINI_API_KEY"}},
        {"openai",
         {.nombre = "OpenAI (GPT)",
          .variable = "OPENAI_API_KEY",
          .url = "https://api.openai.com/v1",
          .modelo = "gpt-5.2"}},
        {"deepseek",
         {.nombre = "DeepSeek",
          .variable = "DEEPSEEK_API_KEY",
          .url = "https://api.deepseek.com/v1",
          .modelo = "deepseek-chat"}},
        {"mistral",
         {.nombre = "Mistral",
          .variable = "MISTRAL_API_KEY",
          .url = "https://api.mistral.ai/v1",
          .modelo = "mistral-large-latest"}},
        {"groq",
         {.nombre = "Groq (rápido y barato)",
          .variable = "GROQ_API_KEY",
          .url = "https://api.groq.com/openai/v1",
          .modelo = "llama-3.3-70b-versatile"}},
        {"xai",
         {.nombre = "xAI (Grok)",
          .variable = "XAI_API_KEY",
          .url = "https://api.x.ai/v1",
          .modelo = "grok-4"}},
        {"openrouter",
         {.nombre = "OpenRouter (muchos en uno)",
          .variable = "OPENROUTER_API_KEY",
          .url = "https://openrouter.ai/api/v1",
          .modelo = "anthropic/claude-sonnet-5"}},
        {"ollama",
         {.nombre = "Ollama — en esta computadora",
          .variable = "OLLAMA_API_KEY",
          .url = "http://127.0.0.1:11434/v1",
          .modelo = "llama3.1",
          .local = true,
          .clave = false}},
        {"lmstudio",
         {.nombre = "LM Studio — en esta computadora",
          .variable = "LMSTUDIO_API_KEY",
          .url = "http://127.0.0.1:1234/v1",
          .modelo = "local-model",
          .local = true,
          .clave = false}},
        {std::string(PERSONALIZADO),
         {.nombre = "Otro (lo configuro yo)", .variable = "VENDRASIL_IA_KEY"}},
    };
    return tabla;
}

const Proveedor* proveedor(std::string_view clave) {
    for (const auto& [nombre, fila] : PROVEEDORES()) {
        if (nombre == clave) {
            return &fila;
        }
    }
    return nullptr;
}

// Follows PROVEEDORES, so a new provider with clave set gets its secret without a change here. Of
// the eleven providers, ollama and lmstudio have clave false, which leaves nine secrets; "openai"
// gives the label "Clave de OpenAI (GPT)" and the variable OPENAI_API_KEY.
const std::vector<std::pair<std::string, Secreto>>& SECRETOS() {
    static const std::vector<std::pair<std::string, Secreto>> tabla = [] {
        std::vector<std::pair<std::string, Secreto>> filas;
        for (const auto& [clave, fila] : PROVEEDORES()) {
            if (fila.clave) {
                filas.emplace_back(clave, Secreto{.etiqueta = "Clave de " + fila.nombre,
                                                  .variable = fila.variable});
            }
        }
        return filas;
    }();
    return tabla;
}

std::string servicio_de(std::string_view nombre) {
    exigir_secreto(nombre);
    // "openai" gives "Vendrasil - openai", a separate service for each secret.
    return std::string(SERVICIO) + " - " + std::string(nombre);
}

bool guardar_secreto(std::string_view nombre, std::string_view valor) {
    // Checked first so that a wrong name raises without the user's store being opened.
    exigir_secreto(nombre);
    const auto llavero = plataforma::credenciales::del_sistema();
    return guardar_secreto(nombre, valor, llavero.get());
}

bool guardar_secreto(std::string_view nombre, std::string_view valor, Llavero* llavero) {
    // Stands before the test for a missing store: an unknown name must raise, not come back as
    // false.
    const std::string servicio = servicio_de(nombre);
    if (llavero == nullptr) {
        return false;
    }
    const std::string limpio(plataforma::utf8::recortar(valor));
    if (limpio.empty()) {
        try {
            llavero::borrar(*llavero, servicio, nombre);
        } catch (const std::exception&) {
            // Nothing stored, or a store that refuses: the key is not there either way.
        }
        return true;
    }
    try {
        detalle::escribir_secreto(nombre, limpio, *llavero);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace detalle {

// Lets the store's exception through, because importar_lo_viejo must tell a dismissed prompt,
// which ends the import, from a failure of one key. It trims for itself since that caller passes
// the text as the file holds it.
void escribir_secreto(std::string_view nombre, std::string_view valor, Llavero& llavero) {
    llavero::escribir(llavero, servicio_de(nombre), nombre,
                      std::string(plataforma::utf8::recortar(valor)));
}

}  // namespace detalle

std::string leer_secreto(std::string_view nombre) {
    exigir_secreto(nombre);
    const auto llavero = plataforma::credenciales::del_sistema();
    return leer_secreto(nombre, llavero.get());
}

std::string leer_secreto(std::string_view nombre, Llavero* llavero) {
    std::string valor = del_llavero(llavero, servicio_de(nombre), nombre);
    if (valor.empty()) {
        // The earlier scheme kept the keys under the bare service word, with the secret's name as
        // user name. This second look also happens when the first one failed, since del_llavero
        // gives an empty text for both.
        valor = del_llavero(llavero, SERVICIO, nombre);
    }
    return valor;
}

bool hay_secreto(std::string_view nombre) {
    return !leer_secreto(nombre).empty();
}

bool hay_secreto(std::string_view nombre, Llavero* llavero) {
    return !leer_secreto(nombre, llavero).empty();
}

std::vector<std::string> migrar_secretos() {
    const auto llavero = plataforma::credenciales::del_sistema();
    return migrar_secretos(llavero.get());
}

std::vector<std::string> migrar_secretos(Llavero* llavero) {
    std::vector<std::string> copiados;
    for (const auto& [nombre, fila] : SECRETOS()) {
        // Asks the own target directly: leer_secreto would also find the earlier copy, and every
        // key would seem to be moved already.
        if (!del_llavero(llavero, servicio_de(nombre), nombre).empty()) {
            continue;
        }
        const std::string viejo = del_llavero(llavero, SERVICIO, nombre);
        // A key that could not be written stays out of the result, and its earlier copy remains
        // for a later call to try again.
        if (!viejo.empty() && guardar_secreto(nombre, viejo, llavero)) {
            copiados.push_back(nombre);
        }
    }
    return copiados;
}

}  // namespace hub::nucleo::ajustes
