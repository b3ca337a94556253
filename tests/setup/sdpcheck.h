#pragma once

// A strict checker of the session descriptions we write: RFC 8866 grammar
// and line order, CRLF line ends, and the attributes ST 2110-10, -20, -30
// and RFC 8331 ask of each media section.

#include <QByteArray>
#include <QStringList>

#include "qtprint.h"

// The faults found; empty when the text is a valid description.
QStringList checkSdp(const QByteArray &text);
