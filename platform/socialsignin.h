#pragma once

// The platform's sign-in with a Google or Apple account, which yields the account's e-mail address
// and name. Phones install their providers; where none is installed the sign-in reports that it is
// not available here.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// What a provider gives: for Google the signed-in user's e-mail, name and photo; for Apple the
// credential's e-mail (possibly empty), user identifier and the parts of the name it shares.
struct SocialAccount {
    QString mEmail;
    QString mUserIdentifier;
    QString mDisplayName;
    QString mGivenName;
    QString mFamilyName;
    QString mPhotoUrl;
};

struct SocialSignIn {
    enum class Outcome { SignedIn, Cancelled, Unavailable, PlatformError, OtherError };
    Outcome mOutcome = Outcome::Unavailable;
    SocialAccount mAccount;
    QString mCode;    // the platform's error code (PlatformError)
    QString mMessage; // the error's text (OtherError)
};

// The provider code "G" or "A" in, the outcome out.
using SocialSignInProvider = std::function<QCoro::Task<SocialSignIn>(QString provider)>;

// Asks the installed provider; without one the outcome is Unavailable. A throwing provider gives
// OtherError with its text.
QCoro::Task<SocialSignIn> socialSignIn(QString provider);

// Installs the platform's provider; an empty function removes it.
void installSocialSignIn(SocialSignInProvider provider);

// Shown when the platform has no provider.
inline constexpr const char *SOCIAL_UNAVAILABLE = "not available on this platform";
