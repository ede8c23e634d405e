#pragma once

// The list of chart windows, in the window manager's order. It is the only registry of the
// symbols in use: the window manager (chart layer) implements it and installs itself as
// appData.mMdiController; tests install a plain list.

#include <vector>

class SymbolWindow;

class WindowRegistry {
public:
    virtual ~WindowRegistry() = default;

    [[nodiscard]] virtual std::vector<SymbolWindow *> windows() const = 0;

protected:
    WindowRegistry() = default;
    WindowRegistry(const WindowRegistry &) = default;
    WindowRegistry &operator=(const WindowRegistry &) = default;
};
