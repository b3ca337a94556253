/*
 * Declares the version text's getter, which builds the string per call.
 */
#pragma once
#include <QString>

QString versionString();
