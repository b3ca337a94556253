#pragma once
#include <string>

// Points HOME and the XDG folders at a fresh temporary folder for the whole
// test run, so that nothing a test does reaches the real home. Returns it.
std::string setUpTestHome();
void tearDownTestHome();
