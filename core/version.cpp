/*
 * Joins three constants into the version text, here "v8.0.216".
 */
#include "version.h"

namespace {
const int kMajor = 8;
const int kMinor = 0;
const int kBuild = 216;
}

QString versionString()
{
    return QString("v%1.%2.%3").arg(kMajor).arg(kMinor).arg(kBuild);
}
