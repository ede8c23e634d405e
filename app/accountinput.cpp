/*
 * Pure checks and normalisations for the e-mail, password and user-id fields, kept apart from any
 * widget: each edit function takes the raw field text and returns what to keep, and the enable
 * check judges the kept e-mail and password together.
 */
#include "accountinput.h"

#include <QRegularExpression>

bool isValidEmail(const QString &email) {
    // The common HTML form rule, with a dot required in the domain.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)"
                       R"((?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$)"));
    // The length test runs first, so the pattern is never matched against a text over
    // MAX_EMAIL_LENGTH.
    return email.size() <= MAX_EMAIL_LENGTH && pattern.match(email).hasMatch();
}

EmailEdit emailEdit(const QString &text) {
    // The untrimmed text is measured, so a 98-character address typed with two spaces around it
    // (100 characters) is refused as too long.
    if (text.size() > MAX_EMAIL_LENGTH) {
        return EmailEdit{true, std::nullopt};
    }
    const QString email = text.trimmed().toLower();
    return EmailEdit{false, isValidEmail(email) ? std::optional<QString>(email) : std::nullopt};
}

QString passwordEdit(const QString &text) {
    return text.trimmed().left(MAX_PASSWORD_LENGTH);
}

bool emailSignInEnabled(const QString &email, const QString &password) {
    return isValidEmail(email) && password.size() >= MIN_PASSWORD_LENGTH;
}

bool isIntegerText(const QString &text) {
    bool ok = false;
    text.toLongLong(&ok);
    // Only a parsed number with no leading '+' and no space passes.
    return ok && !text.startsWith(u'+') && !text.contains(u' ');
}

std::optional<QString> userIdEdit(const QString &text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1String(USER_ID_PREFIX)) || !isIntegerText(trimmed)) {
        return std::nullopt;
    }
    // The whole trimmed text, prefix included, must be an integer, so "12abc" is refused while
    // "12345" gives "345".
    return trimmed.mid(static_cast<qsizetype>(qstrlen(USER_ID_PREFIX)));
}
