// Hooks of the test build's controls (testcontrol.cpp). They exist only in
// the tests' copy of the library, compiled with VIREMO_TEST_CONTROLS, which
// exports controls over them (welbor_test.h); the shipped library holds
// neither them nor the state they work on.
#pragma once

#ifdef VIREMO_TEST_CONTROLS

#include <cstddef>
#include <cstdint>

namespace welborhooks {

void setPluginFolders(const char *folders);
void hideFFmpeg(int hide);
uint32_t registeredCount();
void forgetRegistered();
int isRegisteredObject(const void *object);
size_t journal(char *buffer, size_t size);
void clearJournal();
void failOpens(int count);

} // namespace welborhooks

#endif
