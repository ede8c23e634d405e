/*
 * Keeps one process-wide sign-in provider in a function-local static and calls it, catching
 * anything it throws.
 */
#include "socialsignin.h"

namespace {

SocialSignInProvider &installed() {
    static SocialSignInProvider provider;
    return provider;
}

} // namespace

QCoro::Task<SocialSignIn> socialSignIn(QString provider) {
    // This is a copy, so a provider installed during the await does not change this call.
    const SocialSignInProvider signIn = installed();
    if (!signIn) {
        // A default SocialSignIn carries Outcome::Unavailable.
        co_return SocialSignIn{};
    }
    try {
        co_return co_await signIn(provider);
    } catch (const std::exception &error) {
        SocialSignIn failed;
        failed.mOutcome = SocialSignIn::Outcome::OtherError;
        failed.mMessage = QString::fromUtf8(error.what());
        co_return failed;
    }
}

void installSocialSignIn(SocialSignInProvider provider) {
    installed() = std::move(provider);
}
