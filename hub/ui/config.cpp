/*
 * Shows and saves the settings that the tools share, together with the key of the chosen AI
 * provider. Free functions work out list positions, field texts and the values to store; the
 * dialog fills its widgets from them and repaints when the provider changes. Saving writes the
 * settings first and directly, then hands the key to a background job. Saving and importing both
 * go through _con_el_llavero, whose _esperando flag lets one keyring job run at a time.
 */
#include "hub/ui/config.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

#include "hub/nucleo/texto.h"
#include "hub/ui/ventana.h"

namespace hub::ui::config {
namespace {

namespace ajustes = nucleo::ajustes;
using nucleo::texto::como_qstring;
using vendrasil_ui::widgets::Aviso;
using vendrasil_ui::widgets::Boton;
using vendrasil_ui::widgets::CampoTexto;
using vendrasil_ui::widgets::etiqueta;
using vendrasil_ui::widgets::ListaDesplegable;

constexpr const char* AYUDA = "ayuda";

QString texto_guardado(const ajustes::Ajustes& guardados, std::string_view clave) {
    return como_qstring(ajustes::texto_de(guardados, clave));
}

const ajustes::Valor& guardado(const ajustes::Ajustes& guardados, std::string_view clave) {
    // The function returns a reference, so a missing key needs a null value that outlives the
    // call. A value that is found lives inside `guardados`, which must outlive the use of the
    // result.
    static const ajustes::Valor nada;
    const auto encontrado = guardados.find(clave);
    return encontrado != guardados.end() ? encontrado->second : nada;
}

std::string etiqueta_del_secreto(const std::string& nombre) {
    for (const auto& [clave, secreto] : ajustes::SECRETOS()) {
        if (clave == nombre) {
            return secreto.etiqueta;
        }
    }
    // A provider without a row among the secrets is named by its key, so that a failure message
    // still says what was not saved.
    return nombre;
}

// A label above its list, as one block.
QVBoxLayout* bloque(const QString& titulo, QWidget* lista) {
    // The layout has no owner yet; the caller has to add it to the dialog's body, which takes over
    // the layout and its widgets.
    auto* caja = new QVBoxLayout;
    caja->setSpacing(2);
    caja->addWidget(etiqueta(titulo, QString::fromLatin1(AYUDA)));
    caja->addWidget(lista);
    return caja;
}

}  // namespace

const std::vector<ParProveedor>& PROVEEDORES() {
    static const std::vector<ParProveedor> pares = [] {
        // The empty key stands for the automatic choice and must stay first, since
        // posicion_del_proveedor falls back to position 0. The order is also that of the rows in
        // the drop-down list, and _elegido turns a row back into a key by it.
        std::vector<ParProveedor> lista{{"", "Automático (el que tenga clave)"}};
        for (const auto& [clave, fila] : ajustes::PROVEEDORES()) {
            lista.emplace_back(clave, fila.nombre);
        }
        return lista;
    }();
    return pares;
}

int posicion_del_proveedor(const nlohmann::json& guardado) {
    // The type is checked first because get<std::string>() throws on any other kind of value. A
    // null, a number or a key that is no longer in the list selects the automatic choice.
    if (!guardado.is_string()) {
        return 0;
    }
    const auto& pares = PROVEEDORES();
    for (std::size_t i = 0; i < pares.size(); ++i) {
        if (pares[i].first == guardado.get<std::string>()) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

int posicion_de_letra(const nlohmann::json& guardado) {
    if (!guardado.is_number()) {
        return 0;
    }
    const auto factor = guardado.get<double>();
    for (std::size_t i = 0; i < NIVELES_DE_LETRA.size(); ++i) {
        // Exact comparison is enough, because the dialog stores the factors of this same table. A
        // number written by hand that matches no level selects the first one; an integer 1 is read
        // as 1.0 before it is compared.
        if (NIVELES_DE_LETRA.at(i).factor == factor) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

bool configurable(const std::string& clave) {
    const auto* fila = ajustes::proveedor(clave);
    // A provider takes an address and a model when its row has a default address or when it is the
    // custom one, whose address the user must supply. A key without a row takes neither.
    return fila != nullptr && (!fila->url.empty() || clave == ajustes::PERSONALIZADO);
}

Pintura pintura_de(const std::string& elegido, bool hay_clave) {
    Pintura pintura;
    const auto* fila = ajustes::proveedor(elegido);
    // Without a row, as for a key that the settings do not know, the result is a default Pintura.
    if (fila == nullptr) {
        return pintura;
    }
    pintura.clave_visible = fila->clave;
    // `hay_clave` counts only for a provider that takes a key. The stored key is never shown; the
    // placeholder only tells that there is one.
    if (fila->clave && hay_clave) {
        pintura.clave_marcador = QStringLiteral("•••• configurada — escriba para reemplazar");
        pintura.clave_nota = QStringLiteral(
            "Ya hay una clave guardada de este proveedor. Déjelo vacío para conservarla.");
    } else if (fila->clave) {
        pintura.clave_marcador =
            QStringLiteral("pegue aquí su clave de ") + como_qstring(fila->nombre);
        pintura.clave_nota =
            QStringLiteral("Se guarda cifrada en el Administrador de credenciales de Windows.");
    }
    pintura.direccion_visible = configurable(elegido);
    // The address and model texts stay at their defaults here, which is enough because the caller
    // hides both fields.
    if (!pintura.direccion_visible) {
        return pintura;
    }
    pintura.url_marcador =
        fila->url.empty() ? QStringLiteral("https://…/v1") : como_qstring(fila->url);
    pintura.modelo_marcador =
        fila->modelo.empty() ? QStringLiteral("nombre del modelo") : como_qstring(fila->modelo);
    // Being local is asked before being the custom provider, so a row that is both would get the
    // note for local use.
    if (fila->local) {
        pintura.url_nota = QStringLiteral(
            "Su IA corre en esta computadora y no sale nada a internet. Déjelo vacío si la instaló "
            "donde viene por omisión; escriba la dirección si la tiene en otra máquina de la "
            "oficina.");
    } else if (elegido == ajustes::PERSONALIZADO) {
        pintura.url_nota = QStringLiteral(
            "La dirección de su servicio, que tiene que entender el protocolo de OpenAI. Casi "
            "todos lo entienden.");
    } else {
        pintura.url_nota =
            QStringLiteral("Déjelo vacío para usar la dirección normal de este proveedor.");
    }
    pintura.modelo_nota = QStringLiteral("Déjelo vacío para usar el que viene por omisión.");
    return pintura;
}

nucleo::ajustes::Ajustes a_guardar(const std::string& elegido, bool al_abrir, const QString& url,
                                   const QString& modelo, double factor) {
    // Hidden fields keep what was typed in them. If the user types an address for the custom
    // provider and then picks one that takes none, empty texts are stored, and the old address
    // does not follow along to the new provider.
    const bool escrito = configurable(elegido);
    return {{std::string(ajustes::PROVEEDOR_IA), elegido},
            {std::string(ajustes::BUSCAR_ACTUALIZACIONES), al_abrir},
            {std::string(ajustes::IA_URL), escrito ? url.toStdString() : std::string()},
            {std::string(ajustes::IA_MODELO), escrito ? modelo.toStdString() : std::string()},
            {std::string(ajustes::TAMANO_DE_LETRA), factor}};
}

QString mensaje_de_fallo(const std::vector<std::string>& fallaron) {
    QStringList partes;
    for (const auto& parte : fallaron) {
        partes << como_qstring(parte);
    }
    return QStringLiteral("No se pudo guardar ") + partes.join(QStringLiteral(", ")) +
           QStringLiteral(
               ".\n\nWindows no dejó guardarlo en este equipo. Lo demás sí quedó "
               "guardado; vuelva a intentarlo o escríbanos.");
}

std::pair<QString, QString> aviso_de_importacion(std::size_t importadas) {
    // Finding nothing is reported as information and not as an error; a count of 3 gives "Se
    // importaron 3 clave(s)…" in the tone of success.
    if (importadas == 0) {
        return {QStringLiteral("No se encontró ninguna clave en archivos anteriores."),
                QStringLiteral("info")};
    }
    return {QStringLiteral("Se importaron %1 clave(s) de la configuración anterior. El archivo "
                           "original se conserva.")
                .arg(importadas),
            QStringLiteral("exito")};
}

// A keyring passed in the options is only borrowed and must outlive the dialog and its running
// jobs; otherwise the dialog opens the system's and holds it in _propio. _llavero points at
// whichever applies, so _propio has to be initialised before it.
Configuracion::Configuracion(QWidget* padre, OpcionesConfiguracion opciones)
    : Dialogo(padre, QStringLiteral("Configuración"), {.ancho = 560, .alto = 520}),
      _propio(opciones.llavero != nullptr ? nullptr : plataforma::credenciales::del_sistema()),
      _llavero(opciones.llavero != nullptr ? opciones.llavero : _propio.get()),
      _en_hilo(std::move(opciones.en_hilo)),
      _proveedor(new ListaDesplegable),
      _clave(new CampoTexto(QStringLiteral("Clave de API"))),
      _url(new CampoTexto(QStringLiteral("Dirección del servidor"))),
      _modelo(new CampoTexto(QStringLiteral("Modelo"))),
      _al_abrir(new QCheckBox(QStringLiteral("Buscar actualizaciones al abrir el hub"))),
      _letra(new ListaDesplegable),
      _aviso(new Aviso(QString(), QStringLiteral("info"))),
      _importar_boton(nullptr),
      _cancelar(nullptr),
      _guardar_boton(nullptr) {
    cuerpo()->addWidget(etiqueta(QStringLiteral("Estos ajustes valen para todas las herramientas "
                                                "de Vendrasil. Se ponen una vez, aquí."),
                                 QString::fromLatin1(AYUDA)));
    _construir_bloques(ajustes::leer());
    _aviso->hide();
    cuerpo()->addWidget(_aviso);
    cuerpo()->addStretch(1);
    _construir_botones();
    // A runner given in the options takes precedence; otherwise jobs go to the window's launcher,
    // with this dialog as their owner.
    if (!_en_hilo) {
        _en_hilo = [this](auto funcion, auto al_terminar, auto al_fallar) {
            ventana::detalle::lanzar(std::move(funcion), this, std::move(al_terminar),
                                     std::move(al_fallar));
        };
    }
}

void Configuracion::_construir_bloques(const nucleo::ajustes::Ajustes& guardados) {
    for (const auto& [clave, nombre] : PROVEEDORES()) {
        _proveedor->addItem(como_qstring(nombre));
    }
    _proveedor->setCurrentIndex(posicion_del_proveedor(guardado(guardados, ajustes::PROVEEDOR_IA)));
    cuerpo()->addLayout(bloque(QStringLiteral("Proveedor de inteligencia artificial"), _proveedor));

    // The inner widget of the key, address and model fields has to be a QLineEdit: here and in
    // _pintar_proveedor the result of the cast is used without a check.
    qobject_cast<QLineEdit*>(_clave->campo())->setEchoMode(QLineEdit::Password);
    _url->escribir(texto_guardado(guardados, ajustes::IA_URL));
    _modelo->escribir(texto_guardado(guardados, ajustes::IA_MODELO));
    for (auto* campo : {_clave, _url, _modelo}) {
        cuerpo()->addWidget(campo);
    }
    // Connected only after the list is filled and the stored provider selected, since both change
    // the index and would repaint half-built fields. The direct call that follows does the first
    // painting, which no signal brings.
    connect(_proveedor, &QComboBox::currentIndexChanged, this, [this] { _pintar_proveedor(); });
    _pintar_proveedor();

    // A missing value, or one of another type such as the text "true", leaves the box unchecked.
    _al_abrir->setChecked(guardado(guardados, ajustes::BUSCAR_ACTUALIZACIONES) == true);
    cuerpo()->addWidget(_al_abrir);

    for (const auto& nivel : NIVELES_DE_LETRA) {
        _letra->addItem(QString::fromUtf8(nivel.etiqueta));
    }
    _letra->setCurrentIndex(posicion_de_letra(guardado(guardados, ajustes::TAMANO_DE_LETRA)));
    cuerpo()->addLayout(bloque(QStringLiteral("Tamaño de letra"), _letra));
}

void Configuracion::_construir_botones() {
    _importar_boton = new Boton(QStringLiteral("Importar del archivo viejo"),
                                [this] { _importar(); }, {.variante = QStringLiteral("fantasma")});
    _cancelar = new Boton(QStringLiteral("Cancelar"), [this] { reject(); },
                          {.variante = QStringLiteral("neutro")});
    _guardar_boton = new Boton(QStringLiteral("Guardar"), [this] { _guardar(); },
                               {.variante = QStringLiteral("primario")});
    // Enter in any field saves; it must never import or cancel.
    _importar_boton->setAutoDefault(false);
    _cancelar->setAutoDefault(false);
    _guardar_boton->setDefault(true);
    auto* fila = new QHBoxLayout;
    fila->addWidget(_importar_boton);
    fila->addStretch(1);
    fila->addWidget(_cancelar);
    fila->addWidget(_guardar_boton);
    cuerpo()->addLayout(fila);
}

std::string Configuracion::_elegido() const {
    // The list was filled from PROVEEDORES() in the same order, so the row number finds the key.
    // Without a selection the index is -1, which becomes a huge unsigned number, and at() throws.
    return PROVEEDORES().at(static_cast<std::size_t>(_proveedor->currentIndex())).first;
}

void Configuracion::_pintar_proveedor() {
    const std::string elegido = _elegido();
    const auto* fila = ajustes::proveedor(elegido);
    // The keyring is asked only when the provider has a row and takes a key; the order of the
    // conditions also guards the null pointer.
    const bool hay_clave =
        fila != nullptr && fila->clave && ajustes::hay_secreto(elegido, _llavero);
    const Pintura pintura = pintura_de(elegido, hay_clave);
    _clave->setVisible(pintura.clave_visible);
    if (pintura.clave_visible) {
        auto* campo = qobject_cast<QLineEdit*>(_clave->campo());
        // Emptied at each repaint, so that a key typed for one provider is not saved under the
        // next one chosen.
        campo->clear();
        campo->setPlaceholderText(pintura.clave_marcador);
        _nota(_clave, pintura.clave_nota);
    }
    _url->setVisible(pintura.direccion_visible);
    _modelo->setVisible(pintura.direccion_visible);
    if (!pintura.direccion_visible) {
        return;
    }
    qobject_cast<QLineEdit*>(_url->campo())->setPlaceholderText(pintura.url_marcador);
    qobject_cast<QLineEdit*>(_modelo->campo())->setPlaceholderText(pintura.modelo_marcador);
    _nota(_url, pintura.url_nota);
    _nota(_modelo, pintura.modelo_nota);
}

void Configuracion::_nota(CampoTexto* campo, const QString& texto) {
    campo->anotar(texto);
}

void Configuracion::_guardar() {
    // The save button is disabled while a job runs, but the flag also stops a call that comes
    // another way, so two keyring jobs never overlap.
    if (_esperando) {
        return;
    }
    const std::string elegido = _elegido();
    const auto* fila = ajustes::proveedor(elegido);
    const double factor =
        NIVELES_DE_LETRA.at(static_cast<std::size_t>(_letra->currentIndex())).factor;
    // Failures are gathered instead of ending the save: the key is still tried when the settings
    // could not be written, and one message names everything that failed.
    std::vector<std::string> fallaron;
    if (!ajustes::escribir_varias(
            a_guardar(elegido, _al_abrir->isChecked(), _url->leer(), _modelo->leer(), factor))) {
        fallaron.emplace_back("la configuración");
    }
    // SIN_TOCAR means that there is no key to write. It is used outright for a provider without a
    // key, and a field that reads the same skips the keyring, which leaves a stored key as it is.
    const QString escrita =
        fila != nullptr && fila->clave ? _clave->leer() : QString(detalle::SIN_TOCAR);
    if (escrita == detalle::SIN_TOCAR) {
        _terminar_guardado(fallaron, factor);
        return;
    }
    // The job takes copies of the key and the provider and touches no widget, because it may run
    // on another thread while the user changes the fields.
    _con_el_llavero(
        [elegido, valor = escrita.toStdString()](ajustes::Llavero* llavero) {
            return std::any(ajustes::guardar_secreto(elegido, valor, llavero));
        },
        [this, elegido, fallaron, factor](const std::any& guardada) mutable {
            // An empty result means that the job threw, and it counts as a failure just as false
            // does. It has to be tested first, since any_cast on an empty std::any throws. The
            // list changed here is the callback's own copy, hence `mutable`.
            if (!guardada.has_value() || !std::any_cast<bool>(guardada)) {
                fallaron.push_back(etiqueta_del_secreto(elegido));
            }
            _terminar_guardado(fallaron, factor);
        });
}

void Configuracion::_terminar_guardado(const std::vector<std::string>& fallaron, double factor) {
    // After a failure the dialog stays open with its fields intact, so the user can try again; the
    // new letter size is applied only when everything was saved.
    if (!fallaron.empty()) {
        _avisar(mensaje_de_fallo(fallaron), QStringLiteral("error"));
        return;
    }
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        vendrasil_ui::tema::reaplicar(*app, factor);
    }
    accept();
}

void Configuracion::_importar() {
    if (_esperando) {
        return;
    }
    _con_el_llavero(
        [](ajustes::Llavero* llavero) {
            // any_cast needs the exact type that was stored, so this size and the std::size_t read
            // in the callback below must stay the same type.
            return std::any(ajustes::importar_lo_viejo(llavero).size());
        },
        [this](const std::any& importadas) {
            const std::size_t cuantas =
                importadas.has_value() ? std::any_cast<std::size_t>(importadas) : 0;
            const auto [texto, tono] = aviso_de_importacion(cuantas);
            _avisar(texto, tono);
            // An import may have brought a key for the provider now shown, so its placeholder and
            // note are worked out again.
            if (cuantas != 0) {
                _pintar_proveedor();
            }
        });
}

void Configuracion::_con_el_llavero(std::function<std::any(ajustes::Llavero*)> trabajo,
                                    std::function<void(const std::any&)> al_terminar) {
    _esperando = true;
    _guardar_boton->setEnabled(false);
    _importar_boton->setEnabled(false);
    _avisar(ESPERANDO_AL_LLAVERO, QStringLiteral("info"));
    // Cancelling stays possible during the wait, so the dialog may be destroyed before the job
    // ends; the QPointer then turns null and the result is dropped.
    const QPointer<Configuracion> dialogo(this);
    const auto terminar = [dialogo, al_terminar = std::move(al_terminar)](const std::any& valor) {
        if (dialogo.isNull()) {
            return;
        }
        // The waiting state is undone before al_terminar runs, because that callback may show a
        // notice of its own, which hiding afterwards would remove, or may close the dialog. All
        // this touches widgets, so the runner has to call it on the dialog's thread.
        dialogo->_esperando = false;
        dialogo->_aviso->hide();
        dialogo->_guardar_boton->setEnabled(true);
        dialogo->_importar_boton->setEnabled(true);
        al_terminar(valor);
    };
    // The job holds its own copy of _propio, which keeps a keyring opened by the dialog alive
    // until the work is done, even if the dialog is gone. A job that throws ends in the same
    // `terminar` with an empty value, so the buttons come back in either case.
    _en_hilo([trabajo = std::move(trabajo), llavero = _llavero,
              dueno = _propio] { return trabajo(llavero); },
             terminar, [terminar](const std::exception_ptr&) { terminar(std::any()); });
}

void Configuracion::_avisar(const QString& texto, const QString& tono) {
    _aviso->actualizar(texto, tono);
    _aviso->show();
}

}  // namespace hub::ui::config
