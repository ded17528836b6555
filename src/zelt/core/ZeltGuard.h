#pragma once

#include <QObject>

#include <concepts>
#include <exception>
#include <functional>
#include <utility>

// Where the program's code meets Qt's. Debian's Qt libraries carry no cleanup tables, so an error
// must never unwind through Qt's frames: every entry point Qt calls that can throw (a slot, a timer
// callback, an event handler) runs its body through ZeltGuarded, which hands an escaping error to
// the process-wide unexpected-error handler at that edge. The application object's notify() keeps a
// net for anything that still slips through.

using TZeltErrorHandler = std::function<void(QObject* sender, const std::exception& error)>;

// Installs the process-wide handler; an empty one restores the default, which writes the error's
// text to the standard error stream.
void ZeltSetErrorHandler(TZeltErrorHandler handler);

// Hands an error to the handler. An error the handler itself raises is written to the standard
// error stream; nothing leaves this call.
void ZeltHandleError(QObject* sender, const std::exception& error) noexcept;
// The same for an error that is not a std::exception.
void ZeltHandleUnknownError(QObject* sender) noexcept;

// Runs `body`; an error that escapes it goes to the handler, with `sender` as the raising object.
template <class Body> void ZeltGuarded(QObject* sender, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& e) {
        ZeltHandleError(sender, e);
    } catch (...) {
        ZeltHandleUnknownError(sender);
    }
}

// A callable for QObject::connect or a timer: runs `fn` with the signal's arguments under
// ZeltGuarded. It takes only arguments `fn` accepts, so Qt passes it as many of the signal's
// arguments as `fn` wants. Connect it with `sender` (or an object that lives no longer) as the context.
template <class Fn> auto ZeltGuard(QObject* sender, Fn fn) {
    return [ sender, fn = std::move(fn) ]<class... Args>(
               Args && ... args) mutable -> void requires std::invocable<Fn&, Args...> {
        ZeltGuarded(sender, [&] { std::invoke(fn, std::forward<Args>(args)...); });
    };
}
