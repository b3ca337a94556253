#pragma once
#include <string>

// Points HOME, the XDG folders, TMPDIR and the test framework's temporary
// folder (::testing::TempDir()) into one fresh folder of this test process,
// so that tests running side by side never share a file. The folder is
// removed at exit. Returns it.
std::string setUpTestHome();
void tearDownTestHome();
