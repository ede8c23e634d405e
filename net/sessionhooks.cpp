#include "sessionhooks.h"

SessionHooks &sessionHooks() {
    static SessionHooks hooks;
    return hooks;
}

// Until screens stack on the home page, it is the only screen there is.
bool homeIsCurrent() {
    return !sessionHooks().homeIsCurrent || sessionHooks().homeIsCurrent();
}

void refreshHome() {
    if (sessionHooks().refreshHome) {
        sessionHooks().refreshHome();
    }
}
