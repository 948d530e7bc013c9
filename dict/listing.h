// The console listing of the dictionary.
#ifndef TPLEX_DICT_LISTING_H
#define TPLEX_DICT_LISTING_H

#include <cstdint>

namespace tplex {

// Prints one line per occupied slot ("\n%4d   %-15s   %s": slot, kind name,
// name), leaving out reserved words and hash words unless all is non-zero,
// and waits for a key (a non-NUL character on standard input, or its end)
// after the 9th line and every 10 lines after it, when pause is non-zero;
// with pause 2 the key q (or Q) ends the listing there.
void list_dictionary(std::uint8_t all, int pause);

// The listing's name of an entry kind ("Unknown" for the kinds it does not
// name).
const char *kind_name(std::uint8_t kind);

}  // namespace tplex

#endif
