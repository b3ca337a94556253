// Hooks of the test build's controls (testcontrol.cpp). The shipped library
// keeps them to itself; only the tests' copy exports controls over them
// (welbor_test.h).
#pragma once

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
