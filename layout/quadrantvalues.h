#pragma once

// The values a quadrant stores, as a file from outside (a preset) may give
// them: which keys a quadrant stores at all, and whether a value is one the
// control it sets takes. The ranges come from the option catalogue (a box
// takes on or off, a drop-down the words its entries set) and, for the
// quadrant's own numbers, from their sliders and views.

#include <QString>
#include <QVariant>

namespace quadrantvalues {

// Whether a quadrant stores the key (a listed option, a parade box's type
// key, a slot's or target's value).
bool storesKey(const QString &key);

// Whether value is one the key's control takes. The scope type is judged
// where it is shown (an unknown type stops the quadrant there).
bool takes(const QString &key, const QVariant &value);

} // namespace quadrantvalues
