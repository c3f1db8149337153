#pragma once

#include <concepts>
#include <exception>
#include <utility>

#include "platform/messagebox.h"

// Every event handler is bound through Guarded: an exception that escapes the handler is
// shown in a message box and the program runs on. No exception crosses a Qt signal.
template <class F>
auto Guarded(IMessageBox& box, F f) {
    // The requires clause lets Qt see how many signal arguments the handler takes.
    return [&box, f = std::move(f)](auto&&... args)
               requires std::invocable<const F&, decltype(args)...>
    {
        try {
            f(std::forward<decltype(args)>(args)...);
        } catch (const std::exception& e) {
            box.Show(QString::fromUtf8(e.what()));
        } catch (...) {
            box.Show(QString());
        }
    };
}
