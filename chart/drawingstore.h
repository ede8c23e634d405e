#pragma once

// The drawings of one symbol, shared by every window that shows it, and their file in the app
// folder: the symbol's name with DRAWINGS_SUFFIX, built through the symbol file-name check. The
// file is read when the first window of the symbol asks for them and rewritten whole, atomically,
// after every change. A damaged or foreign file is set aside with ".bad" and the symbol starts
// without drawings; a bad drawing inside a good file costs only itself.

#include "chart/drawing.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The format's version; a file of another version is foreign.
inline constexpr int DRAWINGS_VERSION = 1;

// The file's text for these drawings, and the drawings of a text (no value for a text that is no
// drawings file of this version; drawings that do not read are left out).
QByteArray drawingsText(std::span<const Drawing> drawings);
std::optional<std::vector<Drawing>> drawingsOfText(const QByteArray &text);

// Reads the symbol's drawings without changing any file (the export command): none for a missing,
// damaged or foreign file.
std::vector<Drawing> readDrawings(const QString &symbol);

class SymbolDrawings : public QObject {
    Q_OBJECT

public:
    // The symbol's drawings, read from its file (setting a damaged one aside).
    explicit SymbolDrawings(QString symbol);

    [[nodiscard]] const QString &symbol() const { return mSymbol; }

    [[nodiscard]] const std::vector<Drawing> &drawings() const { return mDrawings; }

    [[nodiscard]] const Drawing *find(uint64_t id) const;

    // A new id for a drawing about to be added.
    uint64_t nextId() { return mNextId++; }

    // Puts the drawing in place of the one with its id, or adds it; no value removes the one with
    // id. The file is written and every window of the symbol is told.
    void put(uint64_t id, const std::optional<Drawing> &drawing);

Q_SIGNALS:
    void changed();

private:
    void load();
    void save() const;

    QString mSymbol;
    std::vector<Drawing> mDrawings;
    uint64_t mNextId = 1;
};

// The drawings of a symbol: the ones the open windows share, else read from the file.
std::shared_ptr<SymbolDrawings> drawingsOf(const QString &symbol);
