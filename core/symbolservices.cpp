/*
 * Holds the program's single SymbolServices, built on the first call.
 */
#include "symbolservices.h"

SymbolServices &symbolServices() {
    static SymbolServices services;
    return services;
}
