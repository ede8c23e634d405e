/*
 * Keeps each symbol's drawings in memory and in a JSON file of their own. drawingsOf hands out one
 * shared SymbolDrawings per symbol. That object reads the file when built, and on every put it
 * rewrites the whole file through QSaveFile and emits changed. A file that cannot be read, or does
 * not parse as this version, is renamed aside. Inside a good file, a drawing that drawingOfJson
 * rejects or whose id repeats is skipped alone. readDrawings reads the same format but never moves
 * a file.
 */
#include "drawingstore.h"

#include "core/appfiles.h"
#include "core/logging.h"
#include "core/symbolfile.h"

#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

using json = nlohmann::ordered_json;

namespace {

// No drawings file of a symbol is read past this size: a few thousand drawings fit well inside.
constexpr qint64 MAX_FILE_BYTES = 4 * 1024 * 1024;

// Missing means an empty start. Damaged covers both an oversize file and one that will not open,
// and makes load set it aside.
enum class FileState { Missing, Read, Damaged };

FileState readFile(const QString &path, QByteArray &text) {
    QFile file(path);
    if (!file.exists()) {
        return FileState::Missing;
    }
    // The size is checked before reading, so an oversize file is never loaded into memory.
    if (file.size() > MAX_FILE_BYTES || !file.open(QIODevice::ReadOnly)) {
        spdlog::error("drawings: cannot read {}", path);
        return FileState::Damaged;
    }
    text = file.readAll();
    return FileState::Read;
}

// An earlier aside copy is removed first, since QFile::rename fails when the target exists. If
// either path cannot be built, nothing is done.
void setAside(const QString &symbol) {
    const std::optional<QString> path = symbolFilePath(symbol, DRAWINGS_SUFFIX);
    const std::optional<QString> aside = symbolFilePath(symbol, DRAWINGS_SUFFIX + ASIDE_SUFFIX);
    if (!path || !aside) {
        return;
    }
    QFile::remove(*aside);
    if (QFile::rename(*path, *aside)) {
        spdlog::error("drawings: {} is damaged and kept aside as {}; the symbol starts without drawings", *path,
                      *aside);
    } else {
        spdlog::error("drawings: cannot move the damaged {} aside", *path);
    }
}

} // namespace

QByteArray drawingsText(std::span<const Drawing> drawings) {
    json list = json::array();
    for (const Drawing &drawing : drawings) {
        list.push_back(drawingJson(drawing));
    }
    // ordered_json keeps insertion order, so version is written before drawings; dump(1) indents
    // by one space.
    const json file{{"version", DRAWINGS_VERSION}, {"drawings", list}};
    return QByteArray::fromStdString(file.dump(1));
}

std::optional<std::vector<Drawing>> drawingsOfText(const QByteArray &text) {
    // With exceptions off, bad JSON gives a discarded value instead of throwing.
    const json file = json::parse(text.toStdString(), nullptr, false);
    if (file.is_discarded() || !file.is_object() || !file.contains("version") || !file["version"].is_number_integer() ||
        file["version"].get<int64_t>() != DRAWINGS_VERSION || !file.contains("drawings") ||
        !file["drawings"].is_array()) {
        return std::nullopt;
    }
    std::vector<Drawing> drawings;
    for (const json &entry : file["drawings"]) {
        std::optional<Drawing> drawing = drawingOfJson(entry);
        // Each drawing is checked against those already kept, so the first with an id wins and
        // later ones with it are logged and dropped.
        const bool taken = drawing && std::any_of(drawings.begin(), drawings.end(),
                                                  [&drawing](const Drawing &other) { return other.id == drawing->id; });
        if (taken) {
            spdlog::error("drawing: id {} is used twice; the second is left out", drawing->id);
        } else if (drawing) {
            drawings.push_back(std::move(*drawing));
        }
    }
    return drawings;
}

// Unlike load, a damaged or foreign file stays where it is and yields an empty list.
std::vector<Drawing> readDrawings(const QString &symbol) {
    const std::optional<QString> path = symbolFilePath(symbol, DRAWINGS_SUFFIX);
    QByteArray text;
    if (!path || readFile(*path, text) != FileState::Read) {
        return {};
    }
    return drawingsOfText(text).value_or(std::vector<Drawing>());
}

SymbolDrawings::SymbolDrawings(QString symbol)
    : mSymbol(std::move(symbol)) {
    load();
}

const Drawing *SymbolDrawings::find(uint64_t id) const {
    const auto it = std::find_if(mDrawings.begin(), mDrawings.end(), [id](const Drawing &d) { return d.id == id; });
    return it == mDrawings.end() ? nullptr : &*it;
}

// An unknown id with no drawing changes nothing but still saves and emits. Only an added drawing
// moves mNextId past its id, so later ids cannot collide with it.
void SymbolDrawings::put(uint64_t id, const std::optional<Drawing> &drawing) {
    const auto it = std::find_if(mDrawings.begin(), mDrawings.end(), [id](const Drawing &d) { return d.id == id; });
    if (!drawing) {
        if (it != mDrawings.end()) {
            mDrawings.erase(it);
        }
    } else if (it != mDrawings.end()) {
        *it = *drawing;
    } else {
        mDrawings.push_back(*drawing);
        mNextId = std::max(mNextId, drawing->id + 1);
    }
    save();
    Q_EMIT changed();
}

// When a file exists but fails the size check, opening or parsing, it is set aside and the symbol
// starts empty with mNextId at 1. Otherwise mNextId ends one past the highest id read, so ids 3
// and 7 give 8.
void SymbolDrawings::load() {
    const std::optional<QString> path = symbolFilePath(mSymbol, DRAWINGS_SUFFIX);
    QByteArray text;
    const FileState state = path ? readFile(*path, text) : FileState::Missing;
    std::optional<std::vector<Drawing>> read =
        state == FileState::Read ? drawingsOfText(text) : std::optional<std::vector<Drawing>>();
    if (state == FileState::Damaged || (state == FileState::Read && !read)) {
        setAside(mSymbol);
        return;
    }
    mDrawings = std::move(read).value_or(std::vector<Drawing>());
    for (const Drawing &drawing : mDrawings) {
        mNextId = std::max(mNextId, drawing.id + 1);
    }
}

// QSaveFile replaces the target only on commit, so a failed write leaves the old file whole;
// failures are logged, not returned.
void SymbolDrawings::save() const {
    const std::optional<QString> path = symbolFilePath(mSymbol, DRAWINGS_SUFFIX);
    if (!path) {
        return;
    }
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(drawingsText(mDrawings)) < 0 || !file.commit()) {
        spdlog::error("drawings: cannot write {}: {}", *path, file.errorString());
    }
}

// The registry holds weak pointers, so a symbol's drawings live only while some window holds them.
// Expired entries are pruned on each call, and a new SymbolDrawings reads the file again.
std::shared_ptr<SymbolDrawings> drawingsOf(const QString &symbol) {
    static std::map<QString, std::weak_ptr<SymbolDrawings>> open;
    std::erase_if(open, [](const auto &entry) { return entry.second.expired(); });
    if (std::shared_ptr<SymbolDrawings> shared = open[symbol].lock()) {
        return shared;
    }
    auto drawings = std::make_shared<SymbolDrawings>(symbol);
    open[symbol] = drawings;
    return drawings;
}
