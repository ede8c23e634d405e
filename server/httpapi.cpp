/*
 * Serves the development server's POST endpoints. Each route registered by add goes through serve.
 * serve parses the body as a JSON object, applies the route's guard (an account token, a download
 * token or none), calls the handler and marks every response as closing the connection. Handlers
 * read fields with the jsonfields helpers, act on the sample market, texts and account store, and
 * reply as plain text, JSON, quoted lines or raw bytes. Missing optional fields fall back to
 * defaults.
 */
#include "httpapi.h"

#include "core/barfile.h"
#include "core/compression.h"
#include "core/datetime.h"
#include "core/logging.h"
#include "core/protocolsettings.h"
#include "core/symbolfile.h"
#include "jsonfields.h"

#include <QHttpServerRequest>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

using Status = QHttpServerResponder::StatusCode;
using ordered_json = nlohmann::ordered_json;

// Days without a bar after which a data file counts as stale for a download that asks for a fresh
// copy.
constexpr int STALE_DAYS = 150;
// Limit on the length of token_topics, counted in QString characters.
constexpr qsizetype MAX_TOPICS = qsizetype{64} * 1024;
constexpr std::array<const char *, 3> SOCIAL_PROVIDERS{"G", "A", "F"}; // Google, Apple, Facebook

QHttpServerResponse text(const QByteArray &body, Status status = Status::Ok) {
    return {QByteArrayLiteral("text/plain; charset=utf-8"), body, status};
}

QHttpServerResponse json(const ordered_json &body) {
    return {QByteArrayLiteral("application/json; charset=utf-8"), QByteArray::fromStdString(body.dump())};
}

QHttpServerResponse bytes(const QByteArray &body, const QByteArray &mime) {
    return {mime, body, Status::Ok};
}

// Lines as one JSON text literal: the client drops the quotes and splits at the escaped newline.
QHttpServerResponse quotedLines(const QStringList &lines) {
    return text(QByteArray::fromStdString(nlohmann::json(lines.join(QLatin1Char('\n')).toStdString()).dump()));
}

// One request per connection: every request then passes the front door, which logs it and applies
// the fault switches (a kept-alive connection would bypass it).
QHttpServerResponse closing(QHttpServerResponse &&response) {
    response.setHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    return std::move(response);
}

QString headerValue(const QHttpServerRequest &request, const QByteArray &name) {
    // Header names compare without regard to case and the first match wins; an absent header gives
    // an empty string.
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(value);
        }
    }
    return {};
}

bool isDesktopDigest(const QString &text) {
    // Exactly 32 lowercase hex digits; uppercase is refused.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(text).hasMatch();
}

} // namespace

HttpApi::HttpApi(QHttpServer &server, SampleMarket &market, const SampleTexts &texts, AccountStore &accounts,
                 const MarketClock &clock, const ServerOptions &options)
    : mMarket(market)
    , mTexts(texts)
    , mAccounts(accounts)
    , mClock(clock)
    , mOptions(options)
    , mSymlistGz(gzipCompress(texts.symlist()))
    , mSyminfoGz(gzipCompress(texts.syminfo())) {
    add(server, "/login", Guard::None, &HttpApi::login);
    add(server, "/desktoplogin", Guard::None, &HttpApi::desktopLogin);
    add(server, "/getappconf", Guard::Account, &HttpApi::appConf);
    // A missing date_from counts as 0, so every line is sent.
    add(server, "/getadj", Guard::Account, [](HttpApi &api, Call &call) {
        return quotedLines(api.mTexts.adjustmentsAfter(intField(call.mBody, "date_from").value_or(0)));
    });
    add(server, "/getsiggen", Guard::Account, [](HttpApi &api, Call &call) {
        return quotedLines(api.mTexts.signalsSince(intField(call.mBody, "date_from").value_or(0)));
    });
    add(server, "/getana", Guard::Account, [](HttpApi &api, Call &call) {
        return quotedLines(api.mTexts.analyticsSince(intField(call.mBody, "date_from").value_or(0)));
    });
    add(server, "/update", Guard::Account, &HttpApi::update);
    add(server, "/download", Guard::Account, &HttpApi::download);
    // Shares the download handler, but checks a download token instead of an account.
    add(server, "/downloadeod", Guard::DownloadToken, &HttpApi::download);
    add(server, "/gettopics", Guard::Account, &HttpApi::getTopics);
    add(server, "/settopics", Guard::Account, &HttpApi::setTopics);
    add(server, "/setdesktopid", Guard::Account, &HttpApi::setDesktopId);
    add(server, "/delacc", Guard::Account, &HttpApi::deleteAccount);
}

void HttpApi::add(QHttpServer &server, const char *path, Guard guard, Handler handler) {
    // The path set is handed to the front door as its known endpoints. path points to a string
    // literal that lives for the whole program, so the route keeps the pointer.
    mPaths.insert(QByteArray(path));
    server.route(QString::fromLatin1(path), QHttpServerRequest::Method::Post,
                 [this, path, guard, handler = std::move(handler)](const QHttpServerRequest &request) {
                     return serve(path, guard, handler, request);
                 });
}

QHttpServerResponse HttpApi::serve(const char *path, Guard guard, const Handler &handler,
                                   const QHttpServerRequest &request) {
    try {
        Call call;
        call.mToken = headerValue(request, "token");
        // With exceptions turned off, malformed JSON yields a discarded value, which fails the
        // object check below and gets 400.
        call.mBody = nlohmann::json::parse(request.body().toStdString(), nullptr, false);
        spdlog::info("POST {} keys={} token={}", path, keyList(call.mBody), call.mToken.isEmpty() ? "no" : "yes");
        if (!call.mBody.is_object()) {
            return closing(text("body is not a JSON object", Status::BadRequest));
        }
        if (guard == Guard::Account) {
            const auto owner = mAccounts.owner(call.mToken);
            // A token whose account was deleted can still have an owner, but byId then gives null
            // and the call gets 401.
            call.mAccount = owner ? mAccounts.byId(owner->mAccountId) : nullptr;
            if (call.mAccount == nullptr) {
                return closing(text("token required", Status::Unauthorized));
            }
        } else if (guard == Guard::DownloadToken && !isValidDownloadToken(call.mToken)) {
            return closing(text("token required", Status::Unauthorized));
        }
        return closing(handler(*this, call));
    } catch (const std::exception &e) {
        spdlog::error("{} failed: {}", path, e.what());
        return closing(text("server error", Status::InternalServerError));
    }
}

// The password travels inside "desktop_id" as posEncode(email|device|password).
QHttpServerResponse HttpApi::login(Call &call) {
    const QString email = textField(call.mBody, "email").value_or(QString()).trimmed();
    const QString device = textField(call.mBody, "mobile_device_id").value_or(QString());
    const auto decoded = posDecode(textField(call.mBody, "desktop_id").value_or(QString()));
    const QStringList parts = decoded ? decoded->split(QLatin1Char('|')) : QStringList();
    if (parts.size() < 3 || parts[0] != email || parts[1] != device || device.isEmpty()) {
        return text("malformed sign-in", Status::BadRequest);
    }
    // The password may contain '|', so the parts from the third on are joined back: e|d|pa|ss
    // gives pa|ss.
    const QString password = parts.mid(2).join(QLatin1Char('|'));
    // With no e-mail the account is found by its phone, and the password check below is skipped.
    Account *account = email.isEmpty() ? mAccounts.byMobileDevice(device) : mAccounts.byEmail(email);
    // A password equal to one of the provider codes marks a social sign-in.
    const bool social = std::any_of(SOCIAL_PROVIDERS.begin(), SOCIAL_PROVIDERS.end(),
                                    [&password](const char *code) { return password == QLatin1String(code); });
    if (account == nullptr && !email.isEmpty() && social) {
        account = &mAccounts.create(email, password); // a social account is created at its first sign-in
    }
    // The e-mail lookup ignores case, but the password must match exactly.
    if (account == nullptr || (!email.isEmpty() && account->mPassword != password)) {
        spdlog::info("/login refused");
        return text("sign-in refused", Status::Unauthorized);
    }
    account->mMobileDevice = device;
    ordered_json reply;
    // This is a phone token, so issuing it ends the account's tokens on other phones.
    reply["token"] = mAccounts.issueToken(account->mId, device, false).toStdString();
    reply["id"] = account->mId;
    reply["email"] = account->mEmail.toStdString();
    reply["psw"] = account->mPassword.toStdString();
    spdlog::info("/login account {}", account->mId);
    return json(reply);
}

QHttpServerResponse HttpApi::desktopLogin(Call &call) {
    const QString desktopId = textField(call.mBody, "desktop_id").value_or(QString());
    const QString mac = textField(call.mBody, "mac").value_or(QString());
    const auto id = intField(call.mBody, "id");
    // mac must equal posEncode of the digest's first 12 characters, and id must be a positive
    // value that fits an int.
    if (!isDesktopDigest(desktopId) || mac != posEncode(QStringView(desktopId).first(12)) || !id || *id <= 0 ||
        *id > std::numeric_limits<int>::max()) {
        return text("malformed desktop sign-in", Status::BadRequest);
    }
    Account *account = mAccounts.byDesktop(desktopId);
    // In demo mode, a desktop not yet tied to this id is attached to the account with that id. The
    // account is created with provider code G if it is missing. The digest is appended directly,
    // so unlike pairDesktop this does not remove it from other accounts.
    if ((account == nullptr || account->mId != *id) && mOptions.mDemo) {
        account = mAccounts.byId(static_cast<int>(*id));
        if (account == nullptr) {
            account = &mAccounts.create(QStringLiteral("user%1@tessaro.dev").arg(*id), QStringLiteral("G"),
                                        static_cast<int>(*id));
        }
        account->mDesktops << desktopId;
    }
    // Outside demo mode, the desktop must already be paired with exactly this id.
    if (account == nullptr || account->mId != *id) {
        spdlog::info("/desktoplogin refused: desktop not paired");
        return text("desktop not paired", Status::Unauthorized);
    }
    ordered_json reply;
    reply["token"] = mAccounts.issueToken(account->mId, desktopId, true).toStdString();
    return json(reply);
}

QHttpServerResponse HttpApi::appConf(Call &call) {
    ordered_json reply = ordered_json::object();
    if (!call.mAccount->mDesktops.isEmpty()) {
        // dsk tells the client that the account has at least one paired desktop.
        reply["dsk"] = 1;
    }
    // The configuration goes only to a client whose date is older than the texts' stamp; otherwise
    // the reply is {} or holds only dsk.
    if (intField(call.mBody, "date").value_or(0) < mTexts.confStamp()) {
        reply["app_conf"] = mTexts.appConf().toStdString();
    }
    return json(reply);
}

QHttpServerResponse HttpApi::update(Call &call) {
    const QString name = textField(call.mBody, "name").value_or(QString());
    const auto date = intField(call.mBody, "date");
    const auto time = intField(call.mBody, "time");
    // An unknown symbol gets 404 before the date and time are checked.
    if (mMarket.findWire(name) == nullptr) {
        return text("unknown symbol", Status::NotFound);
    }
    if (!date || !time || !isValidDateTime(*date, *time)) {
        return text("bad date or time", Status::BadRequest);
    }
    // date and time combine as date * 1000000 + time, so time fills the low six decimal digits.
    // The reply holds the bars after that moment, up to the clock's now.
    const std::vector<Bar> bars = mMarket.barsAfter(name, *date * 1000000 + *time, mClock.now());
    spdlog::info("/update {} bars of {}", bars.size(), name);
    if (bars.empty()) {
        return text("no"); // shorter than 4 bytes: nothing newer
    }
    return bytes(zlibCompress(serialize(bars)), QByteArrayLiteral("application/octet-stream"));
}

QHttpServerResponse HttpApi::download(Call &call) {
    // The rate-limit switch answers every download with 429 before the body is read.
    if (mOptions.mFaults.mDownload429) {
        return text("rate limited", Status::TooManyRequests);
    }
    const QString dir = textField(call.mBody, "dir").value_or(QString());
    const QString name = textField(call.mBody, "name").value_or(QString());
    if (!isSafeFileName(name) || !name.endsWith(QLatin1String(".gz"))) {
        spdlog::info("download refused: bad name \"{}\"", printable(name.left(64)));
        return text("bad file name", Status::BadRequest);
    }
    std::optional<QByteArray> file;
    if (dir.isEmpty()) {
        // With no directory, only the two cached list files are served.
        file = name == QLatin1String("symlist.gz")   ? std::optional(mSymlistGz)
               : name == QLatin1String("syminfo.gz") ? std::optional(mSyminfoGz)
                                                     : std::nullopt;
    } else if (dir == QLatin1String("data")) {
        const QString raw = name.chopped(3);
        // The wire name drops .gz and an optional .m15, so both ABC.m15.gz and ABC.gz give ABC.
        const QString wire = raw.endsWith(QLatin1String(".m15")) ? raw.chopped(4) : raw;
        const auto last = mMarket.lastDateTime(wire);
        // Stale means more than STALE_DAYS between the clock's day and the symbol's last bar; a
        // symbol with no last bar is never stale.
        const bool stale = last && ddaysOfDate(dt::date(mClock.now())) - ddaysOfDate(dt::date(*last)) > STALE_DAYS;
        if (stale && intField(call.mBody, "fresh").value_or(0) == 1) {
            return text("no fresh copy", Status::NotFound);
        }
        file = mMarket.historyGz(name);
    }
    // Any other dir value leaves file empty and gets 404.
    if (!file) {
        return text("no such file", Status::NotFound);
    }
    const int64_t minSize = intField(call.mBody, "min_size").value_or(0);
    // A file no larger than min_size gets 412; with min_size 5000, a 4800-byte file is not sent.
    if (minSize > 0 && file->size() <= minSize) {
        return text("not modified", Status::PreconditionFailed);
    }
    spdlog::info("download {}/{} {} bytes", dir, name, file->size());
    return bytes(*file, QByteArrayLiteral("application/gzip"));
}

QHttpServerResponse HttpApi::getTopics(Call &call) {
    const std::optional<QString> &topics = call.mAccount->mTopics;
    // Answers zero when the account has no topics or only an empty string.
    return quotedLines({topics && !topics->isEmpty() ? *topics : QStringLiteral("zero")});
}

QHttpServerResponse HttpApi::setTopics(Call &call) {
    const auto topics = textField(call.mBody, "token_topics");
    // A newline is refused because getTopics returns the value through quotedLines, whose lines
    // the client splits at newlines.
    if (!topics || topics->size() > MAX_TOPICS || topics->contains(QLatin1Char('\n'))) {
        return text("bad topics", Status::BadRequest);
    }
    call.mAccount->mTopics = *topics;
    return text("ok");
}

QHttpServerResponse HttpApi::setDesktopId(Call &call) {
    const QString desktopId = textField(call.mBody, "desktop_id").value_or(QString());
    const QString os = textField(call.mBody, "desktop_os").value_or(QString());
    // desktop_os must be exactly three characters.
    if (!isDesktopDigest(desktopId) || os.size() != 3) {
        return text("invalid desktop code", Status::BadRequest);
    }
    mAccounts.pairDesktop(*call.mAccount, desktopId);
    spdlog::info("desktop paired with account {}", call.mAccount->mId);
    return text("ok");
}

QHttpServerResponse HttpApi::deleteAccount(Call &call) {
    const QString email = textField(call.mBody, "email").value_or(QString());
    // The e-mail must match the signed-in account's, ignoring case.
    if (email.compare(call.mAccount->mEmail, Qt::CaseInsensitive) != 0) {
        return text("not your account", Status::Forbidden);
    }
    // This is logged before remove, which erases the Account that call.mAccount points to.
    spdlog::info("account {} deleted", call.mAccount->mId);
    // The caller's own token survives, so only the account's other sessions are told to sign out.
    mAccounts.remove(call.mAccount->mId, call.mToken);
    return text("ok");
}
