// Draws the brand's stand-in artwork (symbol, logo and the multi-size icon) in petrol blue, and
// the icon variants the executable-review tests are built from.
//
//   generar-activos activos CARPETA             vendrasil-simbolo.png, vendrasil-logo.png,
//                                                vendrasil.ico
//   generar-activos ajeno ARCHIVO.ico            an icon of another design (16, 32, 256 pixels)
//   generar-activos recodificado ENTRADA SALIDA  ENTRADA with its largest image stored again
//                                                with other bytes (same picture)

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QTextStream>
#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "vendrasil_marca/manual.h"

namespace {

// Both colours come from the brand manual, so the artwork follows any change made there.
QColor acento() {
    return {vendrasil_marca::manual::COLOR_ACENTO.qstring()};
}

QColor blanco() {
    return {vendrasil_marca::manual::BLANCO.qstring()};
}

// The mark: a rounded petrol-blue square holding a white survey triangle with a station at each
// vertex.
void pintar_simbolo(QPainter& pintor, const QRectF& caja) {
    pintor.setRenderHint(QPainter::Antialiasing);
    // Every measure is a fraction of the width, so one drawing serves all sizes; the box has to be
    // square for the shape to keep its proportions.
    const double lado = caja.width();
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(acento());
    pintor.drawRoundedRect(caja, lado * 0.18, lado * 0.18);

    // In a box of side 100 at the origin the vertices fall at (50, 22), (22, 76) and (78, 76).
    const QPointF arriba(caja.left() + lado * 0.50, caja.top() + lado * 0.22);
    const QPointF izquierda(caja.left() + lado * 0.22, caja.top() + lado * 0.76);
    const QPointF derecha(caja.left() + lado * 0.78, caja.top() + lado * 0.76);
    // The stroke is 7% of the side but never thinner than a pixel: a side of 16 gives 1.12, and
    // the minimum takes over from 14 down.
    QPen trazo(blanco(), std::max(1.0, lado * 0.07));
    trazo.setJoinStyle(Qt::RoundJoin);
    pintor.setPen(trazo);
    pintor.setBrush(Qt::NoBrush);
    pintor.drawPolygon(QPolygonF({arriba, izquierda, derecha}));
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(blanco());
    const double radio = std::max(1.0, lado * 0.09);
    for (const QPointF& vertice : {arriba, izquierda, derecha}) {
        pintor.drawEllipse(vertice, radio, radio);
    }
}

QImage simbolo(int lado) {
    QImage imagen(lado, lado, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialized memory, so it has to be cleared before painting; what the
    // mark does not cover stays transparent.
    imagen.fill(Qt::transparent);
    QPainter pintor(&imagen);
    pintar_simbolo(pintor, QRectF(0, 0, lado, lado));
    pintor.end();
    // Painting is done with premultiplied alpha, which suits QPainter, and the result is handed
    // over with plain alpha.
    return imagen.convertToFormat(QImage::Format_ARGB32);
}

QImage logo() {
    constexpr int ALTO = 240;
    constexpr int ANCHO = 960;
    QImage imagen(ANCHO, ALTO, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    QPainter pintor(&imagen);
    // The mark fills a square of 208 pixels with a margin of 16. The text box starts at 248 and is
    // 712 wide, which ends exactly at the right edge, 960.
    pintar_simbolo(pintor, QRectF(16, 16, ALTO - 32, ALTO - 32));
    QFont letra("DejaVu Sans");
    letra.setBold(true);
    // The size is in pixels, not points, so the text does not depend on the screen's resolution.
    letra.setPixelSize(120);
    pintor.setFont(letra);
    pintor.setPen(acento());
    pintor.drawText(QRectF(ALTO + 8, 0, ANCHO - ALTO - 8, ALTO), Qt::AlignVCenter | Qt::AlignLeft,
                    QStringLiteral("Vendrasil"));
    pintor.end();
    return imagen.convertToFormat(QImage::Format_ARGB32);
}

// A different design, for tests that need an icon which is not the brand's.
QImage ajeno(int lado) {
    QImage imagen(lado, lado, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    QPainter pintor(&imagen);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(QColor(0x80, 0x80, 0x80));
    pintor.drawEllipse(QRectF(0, 0, lado, lado));
    pintor.end();
    return imagen.convertToFormat(QImage::Format_ARGB32);
}

// Icon files store numbers with the low byte first: 0x0102 is written as 02 01.
void poner_u16(QByteArray& destino, std::uint16_t valor) {
    destino.append(static_cast<char>(valor & 0xFF));
    destino.append(static_cast<char>(valor >> 8));
}

void poner_u32(QByteArray& destino, std::uint32_t valor) {
    for (int desplazamiento = 0; desplazamiento < 32; desplazamiento += 8) {
        destino.append(static_cast<char>((valor >> desplazamiento) & 0xFF));
    }
}

// A quality of -1 leaves the compression to Qt's default.
QByteArray png(const QImage& imagen, int calidad = -1) {
    QByteArray bytes;
    QBuffer memoria(&bytes);
    memoria.open(QIODevice::WriteOnly);
    if (!imagen.save(&memoria, "PNG", calidad)) {
        throw std::runtime_error("no se pudo codificar un PNG");
    }
    return bytes;
}

// The classic icon image: a 40-byte bitmap header declaring twice the height, 32-bit BGRA rows
// from the bottom up, then the 1-bit transparency mask (rows padded to 32 bits).
QByteArray dib(const QImage& imagen) {
    const int ancho = imagen.width();
    const int alto = imagen.height();
    // Each mask row takes one bit per pixel, rounded up to whole groups of 4 bytes: widths 16 and
    // 24 give 4 bytes, and 48 gives 8.
    const int fila_mascara = ((ancho + 31) / 32) * 4;
    QByteArray bytes;
    poner_u32(bytes, 40);
    poner_u32(bytes, static_cast<std::uint32_t>(ancho));
    poner_u32(bytes, static_cast<std::uint32_t>(alto * 2));
    poner_u16(bytes, 1);
    poner_u16(bytes, 32);
    poner_u32(bytes, 0);
    // Counts the colour rows and the mask without the header: for 16 by 16 that is 1024 + 64 =
    // 1088 bytes.
    poner_u32(bytes, static_cast<std::uint32_t>(ancho * alto * 4 + fila_mascara * alto));
    // The resolution and palette fields are left at zero; these 16 bytes complete the 40 that the
    // header declares.
    for (int i = 0; i < 4; ++i) {
        poner_u32(bytes, 0);
    }
    for (int y = alto - 1; y >= 0; --y) {
        for (int x = 0; x < ancho; ++x) {
            // pixel() gives 0xAARRGGBB, and writing its low byte first yields the order blue,
            // green, red, alpha.
            poner_u32(bytes, imagen.pixel(x, y));
        }
    }
    for (int y = alto - 1; y >= 0; --y) {
        QByteArray fila(fila_mascara, '\0');
        for (int x = 0; x < ancho; ++x) {
            if (qAlpha(imagen.pixel(x, y)) == 0) {
                // A set bit means transparent, and the highest bit is the leftmost pixel: x = 10
                // sets 0x20 in byte 1. Only pixels with zero alpha are marked; half-covered edges
                // keep their alpha in the colour data.
                fila[x / 8] = static_cast<char>(fila[x / 8] | (0x80 >> (x % 8)));
            }
        }
        bytes.append(fila);
    }
    return bytes;
}

struct Entrada {
    int lado;
    QByteArray datos;
};

// Images of 256 pixels are stored as PNG, smaller ones as bitmaps, as Windows expects.
Entrada entrada(const QImage& imagen) {
    // Only the width is kept as the size, so the images have to be square.
    const int lado = imagen.width();
    return {lado, lado >= 256 ? png(imagen) : dib(imagen)};
}

QByteArray ico(const std::vector<Entrada>& entradas) {
    QByteArray bytes;
    // The file header is a reserved zero, type 1 for icons, and the number of images.
    poner_u16(bytes, 0);
    poner_u16(bytes, 1);
    poner_u16(bytes, static_cast<std::uint16_t>(entradas.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image: with five images,
    // at 6 + 80 = 86.
    auto desde = static_cast<std::uint32_t>(6 + 16 * entradas.size());
    for (const Entrada& una : entradas) {
        // The size field is a single byte, which cannot hold 256; the format writes that size as
        // 0.
        const auto lado = static_cast<char>(una.lado >= 256 ? 0 : una.lado);
        bytes.append(lado);
        bytes.append(lado);
        bytes.append('\0');
        bytes.append('\0');
        poner_u16(bytes, 1);
        poner_u16(bytes, 32);
        poner_u32(bytes, static_cast<std::uint32_t>(una.datos.size()));
        poner_u32(bytes, desde);
        desde += static_cast<std::uint32_t>(una.datos.size());
    }
    // The data must follow in the same order as the entries, because the offsets above were added
    // up in that order.
    for (const Entrada& una : entradas) {
        bytes.append(una.datos);
    }
    return bytes;
}

void escribir(const QString& ruta, const QByteArray& bytes) {
    QFile archivo(ruta);
    // The flush belongs to the check: QFile buffers writes, so a full disk may only show when the
    // buffer is emptied.
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        archivo.write(bytes) != bytes.size() || !archivo.flush()) {
        throw std::runtime_error("no se pudo escribir " + ruta.toStdString());
    }
}

QByteArray leer(const QString& ruta) {
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("no se pudo leer " + ruta.toStdString());
    }
    return archivo.readAll();
}

void activos(const QString& carpeta) {
    escribir(carpeta + "/vendrasil-simbolo.png", png(simbolo(512)));
    escribir(carpeta + "/vendrasil-logo.png", png(logo()));
    std::vector<Entrada> entradas;
    // Each size is drawn anew instead of scaled from a larger one, so the minimum stroke and edge
    // smoothing apply to its own pixels.
    for (const int lado : {16, 24, 32, 48, 256}) {
        entradas.push_back(entrada(simbolo(lado)));
    }
    escribir(carpeta + "/vendrasil.ico", ico(entradas));
}

void icono_ajeno(const QString& ruta) {
    std::vector<Entrada> entradas;
    for (const int lado : {16, 32, 256}) {
        entradas.push_back(entrada(ajeno(lado)));
    }
    escribir(ruta, ico(entradas));
}

std::uint32_t leer_u32(const QByteArray& bytes, qsizetype desde) {
    std::uint32_t valor = 0;
    // Goes from the highest byte down to undo poner_u32(): the bytes 56 00 00 00 give 0x56, which
    // is 86. Four bytes must be available from the given position.
    for (int i = 3; i >= 0; --i) {
        valor = (valor << 8) | static_cast<std::uint8_t>(bytes.at(desde + i));
    }
    return valor;
}

// Re-stores the last image (the brand icon's largest) as an uncompressed PNG: the same picture
// in other bytes.
void recodificado(const QString& entrada_ico, const QString& salida) {
    const QByteArray original = leer(entrada_ico);
    const int cuantas = static_cast<std::uint8_t>(original.at(4));
    if (original.size() < 6 + 16 * cuantas || cuantas == 0) {
        throw std::runtime_error("icono de entrada inválido");
    }
    std::vector<Entrada> entradas;
    for (int i = 0; i < cuantas; ++i) {
        const qsizetype base = 6 + 16 * i;
        const int lado = static_cast<std::uint8_t>(original.at(base));
        // An entry holds the length of its image at byte 8 and the offset at byte 12, where ico()
        // writes them.
        QByteArray datos =
            original.mid(leer_u32(original, base + 12), leer_u32(original, base + 8));
        // The other images pass through byte for byte; ico() works out all offsets again, since
        // the last image changes length.
        if (i == cuantas - 1) {
            QImage imagen;
            if (!imagen.loadFromData(datos, "PNG")) {
                throw std::runtime_error("la última imagen no es un PNG");
            }
            // For PNG, Qt takes quality 100 as no compression; the format is lossless, so the
            // pixels stay equal.
            datos = png(imagen, 100);
        }
        // A stored 0 is turned back into 256, which ico() needs to write it as 0 again.
        entradas.push_back({lado == 0 ? 256 : lado, datos});
    }
    escribir(salida, ico(entradas));
}

int uso() {
    QTextStream(stderr) << "uso: generar-activos activos CARPETA | ajeno ARCHIVO.ico | "
                           "recodificado ENTRADA.ico SALIDA.ico\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to happen before the application object is built, since that is when Qt picks its
    // platform. A value already set by the user is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication aplicacion(argc, argv);
    const QStringList argumentos = QGuiApplication::arguments();
    try {
        // The count includes the program's name, so 3 means a command and one path.
        if (argumentos.size() == 3 && argumentos[1] == "activos") {
            activos(argumentos[2]);
        } else if (argumentos.size() == 3 && argumentos[1] == "ajeno") {
            icono_ajeno(argumentos[2]);
        } else if (argumentos.size() == 4 && argumentos[1] == "recodificado") {
            recodificado(argumentos[2], argumentos[3]);
        } else {
            return uso();
        }
    } catch (const std::exception& error) {
        QTextStream(stderr) << "generar-activos: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
