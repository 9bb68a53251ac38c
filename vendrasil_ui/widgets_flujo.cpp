/*
 * Lays items out left to right and starts a new line when the next one does not fit. Measuring and
 * placing both go through repartir, so the height promised for a width is the height used when
 * that width is given. Items that report themselves empty, such as hidden widgets, take no room
 * and no gap. Sizes are cached until invalidate, which each method that changes the list of items
 * must call.
 */
#include "vendrasil_ui/widgets_flujo.h"

#include <QWidgetItem>
#include <algorithm>
#include <vector>

namespace vendrasil_ui::widgets {
namespace {

// The height an item takes at a width: by its contents when they wrap, else its preferred one.
int alto_en(const QLayoutItem* item, int ancho) {
    // A height for a width may come out below the item's minimum, so the larger of the two counts.
    return item->hasHeightForWidth()
               ? std::max(item->minimumSize().height(), item->heightForWidth(ancho))
               : item->sizeHint().height();
}

}  // namespace

Flujo::Flujo(QWidget* padre) : QLayout(padre) {}

// Deleting a widget's item leaves the widget to its parent; a nested layout is its own item and is
// deleted here.
Flujo::~Flujo() {
    for (const Elemento& elemento : elementos_) {
        delete elemento.item;
    }
}

void Flujo::anadir(QWidget* widget, bool estira) {
    // Gives the widget the parent of this layout; the item appended next only refers to it.
    addChildWidget(widget);
    elementos_.append({new QWidgetItem(widget), estira});
    invalidate();
}

void Flujo::anadir(QLayout* disposicion, bool estira) {
    addChildLayout(disposicion);
    elementos_.append({disposicion, estira});
    invalidate();
}

// The route taken by QLayout's own addWidget, so items added that way do not stretch.
void Flujo::addItem(QLayoutItem* item) {
    elementos_.append({item, false});
    invalidate();
}

int Flujo::count() const {
    return static_cast<int>(elementos_.size());
}

QLayoutItem* Flujo::itemAt(int indice) const {
    return indice >= 0 && indice < elementos_.size() ? elementos_.at(indice).item : nullptr;
}

// The item leaves the list, so the destructor no longer deletes it and the caller owns it.
QLayoutItem* Flujo::takeAt(int indice) {
    if (indice < 0 || indice >= elementos_.size()) {
        return nullptr;
    }
    QLayoutItem* item = elementos_.takeAt(indice).item;
    invalidate();
    return item;
}

Qt::Orientations Flujo::expandingDirections() const {
    return {};
}

bool Flujo::hasHeightForWidth() const {
    return true;
}

// Remembers a single width; -1 marks the cache as empty. The zero height passed on is harmless
// because repartir reads only the position and width of the area.
int Flujo::heightForWidth(int ancho) const {
    if (ancho != ancho_medido_) {
        alto_medido_ = repartir(QRect(0, 0, ancho, 0), false);
        ancho_medido_ = ancho;
    }
    return alto_medido_;
}

void Flujo::invalidate() {
    ancho_medido_ = -1;
    // A default QSize is invalid, which is how minimumSize and sizeHint know that they must
    // compute again.
    minimo_ = QSize();
    deseado_ = QSize();
    QLayout::invalidate();
}

// Since lines can break between items, the narrowest width is that of the widest minimum, not the
// sum: minimums of 60x20 and 90x30 give 90x30 plus margins.
QSize Flujo::minimumSize() const {
    if (minimo_.isValid()) {
        return minimo_;
    }
    QSize minimo;
    for (const Elemento& elemento : elementos_) {
        if (!elemento.item->isEmpty()) {
            minimo = minimo.expandedTo(elemento.item->minimumSize());
        }
    }
    const QMargins margenes = contentsMargins();
    minimo_ =
        minimo + QSize(margenes.left() + margenes.right(), margenes.top() + margenes.bottom());
    return minimo_;
}

// Prefers everything on one line: widths of 80 and 50 with a spacing of 8 ask for 138 plus
// margins.
QSize Flujo::sizeHint() const {
    if (deseado_.isValid()) {
        return deseado_;
    }
    int ancho = 0;
    int alto = 0;
    for (const Elemento& elemento : elementos_) {
        if (elemento.item->isEmpty()) {
            continue;
        }
        const QSize deseado = elemento.item->sizeHint();
        ancho += (ancho > 0 ? spacing() : 0) + deseado.width();
        alto = std::max(alto, deseado.height());
    }
    const QMargins margenes = contentsMargins();
    deseado_ = {ancho + margenes.left() + margenes.right(),
                alto + margenes.top() + margenes.bottom()};
    return deseado_;
}

void Flujo::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    repartir(rect, true);
}

// Collects items into `linea` and closes it when the next would overflow. With 300 usable, a gap
// of 10 and widths 120, 100 and 90, the first two take 230; the third would reach 330 and moves
// down.
int Flujo::repartir(const QRect& area, bool colocar) const {
    const QRect util = area.marginsRemoved(contentsMargins());
    const int ancho_util = std::max(0, util.width());
    const int hueco = std::max(0, spacing());
    struct Puesto {
        QLayoutItem* item;
        bool estira;
        int ancho;
    };
    std::vector<Puesto> linea;
    int y = util.y();
    int alto_total = 0;
    // Gives the line's leftover to its stretching items, places the line, and moves down.
    const auto cerrar_linea = [&] {
        if (linea.empty()) {
            return;
        }
        int ocupado = hueco * static_cast<int>(linea.size() - 1);
        int que_estiran = 0;
        for (const Puesto& puesto : linea) {
            ocupado += puesto.ancho;
            que_estiran += puesto.estira ? 1 : 0;
        }
        int sobra = std::max(0, ancho_util - ocupado);
        for (Puesto& puesto : linea) {
            if (puesto.estira && que_estiran > 0) {
                // Dividing what is left by the stretching items still waiting spends every pixel:
                // 7 between two gives 3, then 4.
                const int parte = sobra / que_estiran;
                puesto.ancho += parte;
                sobra -= parte;
                --que_estiran;
            }
        }
        // Measured only now that the widths are final, since wrapped text changes height with
        // width. Each item then gets the full height of the line.
        int alto = 0;
        for (const Puesto& puesto : linea) {
            alto = std::max(alto, alto_en(puesto.item, puesto.ancho));
        }
        int x = util.x();
        for (const Puesto& puesto : linea) {
            if (colocar) {
                puesto.item->setGeometry(QRect(x, y, puesto.ancho, alto));
            }
            x += puesto.ancho + hueco;
        }
        // The gap counts only between lines: two lines of 20 with a gap of 10 make 50.
        alto_total += (alto_total > 0 ? hueco : 0) + alto;
        y += alto + hueco;
        linea.clear();
    };
    int x = 0;
    for (const Elemento& elemento : elementos_) {
        if (elemento.item->isEmpty()) {
            continue;
        }
        // An item wider than the whole line gets the line, never less than its minimum.
        const int ancho = std::max(elemento.item->minimumSize().width(),
                                   std::min(elemento.item->sizeHint().width(), ancho_util));
        // The check for an empty line keeps an oversized item from closing a line with nothing in
        // it.
        if (!linea.empty() && x + hueco + ancho > ancho_util) {
            cerrar_linea();
            x = 0;
        }
        x += (linea.empty() ? 0 : hueco) + ancho;
        linea.push_back({elemento.item, elemento.estira, ancho});
    }
    // The last line has no following item to close it.
    cerrar_linea();
    const QMargins margenes = contentsMargins();
    return alto_total + margenes.top() + margenes.bottom();
}

}  // namespace vendrasil_ui::widgets
