/*
 * Turns the stored watch lists into compact JSON of the form {"firstName": ..., "others":
 * [{"name": ..., "symbols": [...]}]} and reads them back. Reading is all or nothing: a damaged top
 * level or any damaged list gives no value, while single names that fail isSymbolFileName or
 * repeat are dropped quietly.
 */
#include "watchlists.h"

#include "core/logging.h"
#include "core/symbolfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// At most this many lists of this many names: a stored value past them is damage.
constexpr qsizetype MAX_LISTS = 100;
constexpr qsizetype MAX_SYMBOLS = 1000;
constexpr qsizetype MAX_NAME_LENGTH = 100;

std::optional<NamedList> parseList(const QJsonValue &value) {
    // toObject gives an empty object for a non-object value; the isObject check right after
    // rejects that case.
    const QJsonObject object = value.toObject();
    if (!value.isObject() || !object.value(QStringLiteral("name")).isString() ||
        !object.value(QStringLiteral("symbols")).isArray()) {
        return std::nullopt;
    }
    // The name is cut to MAX_NAME_LENGTH before trimming, so a 120-character name keeps its first
    // 100 characters, less any spaces at their ends.
    NamedList list{object.value(QStringLiteral("name")).toString().left(MAX_NAME_LENGTH).trimmed(), {}};
    const QJsonArray symbols = object.value(QStringLiteral("symbols")).toArray();
    if (symbols.size() > MAX_SYMBOLS) {
        return std::nullopt;
    }
    for (const QJsonValue &symbol : symbols) {
        if (!symbol.isString()) {
            return std::nullopt;
        }
        // A name such as "../x" or "ABC.gz" is left out without failing the list; a repeated name
        // keeps only its first place.
        if (isSymbolFileName(symbol.toString()) && !list.mSymbols.contains(symbol.toString())) {
            list.mSymbols << symbol.toString();
        }
    }
    return list;
}

} // namespace

QString watchListsText(const StoredWatchLists &lists) {
    QJsonArray others;
    for (const NamedList &list : lists.mOthers) {
        others.append(QJsonObject{{QStringLiteral("name"), list.mName},
                                  {QStringLiteral("symbols"), QJsonArray::fromStringList(list.mSymbols)}});
    }
    const QJsonObject root{{QStringLiteral("firstName"), lists.mFirstName}, {QStringLiteral("others"), others}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

std::optional<StoredWatchLists> parseWatchLists(const QString &text) {
    try {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        // object() of a document that is not an object is empty; the isObject test below rejects
        // it before any field is used.
        const QJsonObject root = document.object();
        if (error.error != QJsonParseError::NoError || !document.isObject() ||
            !root.value(QStringLiteral("firstName")).isString() || !root.value(QStringLiteral("others")).isArray() ||
            root.value(QStringLiteral("others")).toArray().size() > MAX_LISTS) {
            spdlog::error("watchlists: the stored lists are not readable; kept aside");
            return std::nullopt;
        }
        StoredWatchLists lists{root.value(QStringLiteral("firstName")).toString().left(MAX_NAME_LENGTH).trimmed(), {}};
        for (const QJsonValue &value : root.value(QStringLiteral("others")).toArray()) {
            std::optional<NamedList> list = parseList(value);
            if (!list) {
                // lists.mOthers.size() is the number of lists read so far, which is the zero-based
                // index of the damaged one.
                spdlog::error("watchlists: list {} of the stored lists is damaged; none is read", lists.mOthers.size());
                return std::nullopt;
            }
            lists.mOthers.push_back(std::move(*list));
        }
        return lists;
    } catch (const std::exception &error) {
        spdlog::error("watchlists: {}", error.what());
        return std::nullopt;
    }
}
