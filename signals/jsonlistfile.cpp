/*
 * Reads and writes list files of the app folder, each shaped as an object with "version" and one
 * array under the caller's key. readListFile answers Missing for a file that is absent,
 * unresolvable or unopenable. It answers Read with the array, or SetAside after renaming a file
 * that is too large, unparsable, of another version or without the array. writeListFile builds the
 * same shape and commits it through QSaveFile.
 */
#include "signals/jsonlistfile.h"

#include "core/logging.h"
#include "core/symbolfile.h"

#include <QFile>
#include <QSaveFile>

#include <spdlog/spdlog.h>

namespace {

constexpr int LIST_FILE_VERSION = 1;
// Far more than any alert list or log the program writes; a larger file is not read into memory.
constexpr qint64 MAX_LIST_FILE_BYTES = 16 * 1024 * 1024;

ListFile setAside(const QString &path, const std::string &why) {
    const QString aside = path + QStringLiteral(".bad");
    // An older .bad copy is removed first, because QFile::rename does not overwrite an existing
    // file.
    QFile::remove(aside);
    if (QFile::rename(path, aside)) {
        spdlog::error("{} is damaged ({}), set aside as {}", path, why, aside);
    } else {
        spdlog::error("{} is damaged ({}) and could not be set aside", path, why);
    }
    return ListFile{ListFileState::SetAside, nlohmann::json::array()};
}

} // namespace

ListFile readListFile(const QString &fileName, const char *key) {
    const auto path = appFilePath(fileName);
    if (!path || !QFile::exists(*path)) {
        return {};
    }
    QFile file(*path);
    // The size is checked before reading, so an oversized file never reaches memory.
    if (file.size() > MAX_LIST_FILE_BYTES) {
        return setAside(*path, "too large");
    }
    if (!file.open(QIODevice::ReadOnly)) {
        spdlog::error("{} not read: {}", *path, file.errorString());
        return {};
    }
    const QByteArray text = file.readAll();
    file.close();
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    const nlohmann::json json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return setAside(*path, "not a JSON object");
    }
    const auto version = json.find("version");
    // A float such as 1.0 does not count as an integer here, so that file is set aside.
    if (version == json.end() || !version->is_number_integer() || version->get<int64_t>() != LIST_FILE_VERSION) {
        return setAside(*path, "not version 1");
    }
    const auto entries = json.find(key);
    if (entries == json.end() || !entries->is_array()) {
        return setAside(*path, std::string("no list under ") + key);
    }
    return ListFile{ListFileState::Read, *entries};
}

bool writeListFile(const QString &fileName, const char *key, nlohmann::ordered_json entries) {
    const auto path = appFilePath(fileName);
    if (!path) {
        return false;
    }
    nlohmann::ordered_json json;
    json["version"] = LIST_FILE_VERSION;
    json[key] = std::move(entries);
    const std::string text = json.dump(2) + "\n";
    QSaveFile file(*path);
    // Until commit succeeds, the old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit()) {
        spdlog::error("{} not written: {}", *path, file.errorString());
        return false;
    }
    return true;
}
