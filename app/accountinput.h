#pragma once

// The rules of the account's and the pairing page's fields, apart from the widgets.

#include <QString>

#include <optional>

// The longest e-mail text the field takes; a longer one is refused with an alert.
inline constexpr qsizetype MAX_EMAIL_LENGTH = 99;
// A password is cut to this length; the sign-in needs more than MIN_PASSWORD_LENGTH - 1.
inline constexpr qsizetype MAX_PASSWORD_LENGTH = 16;
inline constexpr qsizetype MIN_PASSWORD_LENGTH = 6;
// The prefix a user id is shown and typed with.
inline constexpr const char *USER_ID_PREFIX = "12";

// A syntactically valid e-mail address: a local part and a domain with at least one dot.
bool isValidEmail(const QString &email);

struct EmailEdit {
    bool mTooLong = false;         // refused with the alert
    std::optional<QString> mEmail; // the address to keep, when the text is one
};

// The e-mail field's text: trimmed and lower-cased, kept only when it is a valid address.
EmailEdit emailEdit(const QString &text);

// The password field's text: trimmed and cut.
QString passwordEdit(const QString &text);

// Whether the e-mail sign-in may start.
bool emailSignInEnabled(const QString &email, const QString &password);

// The pairing page's user-id field: the user id when the trimmed text is the prefix followed by
// an integer.
std::optional<QString> userIdEdit(const QString &text);

// Whether a stored user id is a whole number.
bool isIntegerText(const QString &text);
