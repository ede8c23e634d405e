#pragma once

// Phone and desktop behaviour differ in many places; the form factor is a runtime setting so that
// the phone behaviour can run and be tested on a desktop.

enum class FormFactor { Desktop, Phone };

void setFormFactor(FormFactor formFactor);
FormFactor formFactor();

// True for the phone form factor.
bool isMobile();

// How many recent symbols the lists built from the symbol history show: 5 on phones, 15 on
// desktops.
int MAXSYMS();
