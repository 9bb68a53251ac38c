/*
 * Walks byte strings one sequence at a time with the header's decoder, which reports a length of
 * at least 1 even for ill-formed input, so the loops always advance. The check stops at the first
 * bad sequence, while the repair marks it and goes on. Case mapping works byte by byte on pure
 * ASCII and goes through QString for everything else.
 */
#include "plataforma/utf8.h"

#include <QString>
#include <algorithm>

namespace plataforma::utf8 {

std::size_t largo_valido(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Secuencia s = secuencia(bytes, i);
        if (!s.valida) {
            return i;
        }
        i += s.largo;
    }
    return i;
}

bool es_valido(std::string_view bytes) {
    return largo_valido(bytes) == bytes.size();
}

std::string reparado(std::string_view bytes) {
    std::string texto;
    texto.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Secuencia s = secuencia(bytes, i);
        if (s.valida) {
            texto.append(bytes.substr(i, s.largo));
        } else {
            // One mark stands for the whole ill-formed part: in "\xE2\x82z" the first two bytes
            // become a single U+FFFD and the z is kept.
            texto.append("\xEF\xBF\xBD");
        }
        i += s.largo;
    }
    return texto;
}

std::string_view primeros(std::string_view texto, std::size_t cuantos) {
    std::size_t vistos = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // Only bytes that start a character are counted, and the cut falls where the next one
        // would start. For "año" and 2, the o at byte 3 finds vistos at 2, so both bytes of the ñ
        // stay.
        if ((static_cast<unsigned char>(texto[i]) & 0xC0U) != 0x80U && vistos++ == cuantos) {
            return texto.substr(0, i);
        }
    }
    return texto;
}

namespace {

bool es_ascii(std::string_view texto) {
    return std::all_of(texto.begin(), texto.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ascii_en_minusculas(std::string_view texto) {
    std::string plegado(texto);
    for (char& c : plegado) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return plegado;
}

QString como_qstring(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

}  // namespace

std::string plegar(std::string_view texto) {
    // Names are nearly always ASCII, and a walk folds thousands of them.
    return es_ascii(texto) ? ascii_en_minusculas(texto)
                           : como_qstring(texto).toCaseFolded().toStdString();
}

std::string minusculas(std::string_view texto) {
    return es_ascii(texto) ? ascii_en_minusculas(texto)
                           : como_qstring(texto).toLower().toStdString();
}

}  // namespace plataforma::utf8
