/*
 * Holds the form factor as one process-wide value, Desktop until setFormFactor changes it; the
 * other queries derive from it.
 */
#include "formfactor.h"

namespace {
FormFactor currentFormFactor = FormFactor::Desktop;
}

void setFormFactor(FormFactor formFactor) {
    currentFormFactor = formFactor;
}

FormFactor formFactor() {
    return currentFormFactor;
}

bool isMobile() {
    return currentFormFactor == FormFactor::Phone;
}

int MAXSYMS() {
    return isMobile() ? 5 : 15;
}
