#include "plataforma/interrupcion.h"

#include <pthread.h>

#include <cstdlib>
#include <ctime>
#include <utility>

namespace plataforma {
namespace {

// How often the watching thread looks whether it is still wanted.
constexpr long PASO_NS = 100'000'000;
constexpr int CODIGO_BASE_DE_SENAL = 128;

}  // namespace

AlInterrumpir::AlInterrumpir(std::function<void()> al_interrumpir)
    : al_interrumpir_(std::move(al_interrumpir)) {
    sigemptyset(&senales_);
    for (const int senal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&senales_, senal);
    }
    pthread_sigmask(SIG_BLOCK, &senales_, &previas_);
    vigia_ = std::thread([this] { vigilar(); });
}

AlInterrumpir::~AlInterrumpir() {
    terminar_ = true;
    vigia_.join();
    // A signal that came in meanwhile is delivered now, with its usual effect.
    pthread_sigmask(SIG_SETMASK, &previas_, nullptr);
}

void AlInterrumpir::vigilar() {
    const timespec paso{0, PASO_NS};
    while (!terminar_) {
        const int senal = sigtimedwait(&senales_, nullptr, &paso);
        if (senal <= 0) {
            continue;
        }
        try {
            if (al_interrumpir_) {
                al_interrumpir_();
            }
        } catch (...) {
            // The process ends all the same.
        }
        std::_Exit(CODIGO_BASE_DE_SENAL + senal);
    }
}

}  // namespace plataforma
