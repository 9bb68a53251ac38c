#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

// What a console program does when the user stops it halfway (Ctrl+C, a request to end, the
// terminal closing): a last piece of work, such as removing half-written files, before it ends.
namespace plataforma {

// While the object lives, an interruption of the process runs `al_interrumpir` on a thread of
// its own and then ends the process at once with 128 plus the signal's number, the status a shell
// reports for it. Made before the program's other threads, so that they inherit the blocked
// signals and only this one takes them. An interruption that arrives after the object is gone
// ends the process as it would have without it.
class AlInterrumpir {
  public:
    explicit AlInterrumpir(std::function<void()> al_interrumpir);
    ~AlInterrumpir();
    AlInterrumpir(const AlInterrumpir&) = delete;
    AlInterrumpir& operator=(const AlInterrumpir&) = delete;
    AlInterrumpir(AlInterrumpir&&) = delete;
    AlInterrumpir& operator=(AlInterrumpir&&) = delete;

  private:
    void vigilar();

    std::function<void()> al_interrumpir_;
    sigset_t senales_{};
    sigset_t previas_{};
    std::atomic<bool> terminar_{false};
    std::thread vigia_;
};

}  // namespace plataforma
