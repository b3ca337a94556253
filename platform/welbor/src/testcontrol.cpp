// The controls of welbor_test.h, built into the tests' copy of the library
// only.
#include "testhooks.h"
#include "welbor_test.h"

// An empty text leaves no folder to search, while null returns to the normal ones. Plug-ins
// already loaded are closed, so no choice obtained earlier may be used afterwards.
void welborTestSetPluginFolders(const char *folders)
{
    welborhooks::setPluginFolders(folders);
}

// Call this before setting the folders, since only plug-ins loaded later notice it.
void welborTestHideFFmpeg(int hide)
{
    welborhooks::hideFFmpeg(hide);
}

uint32_t welborTestRegisteredCount(void)
{
    return welborhooks::registeredCount();
}

void welborTestForgetRegistered(void)
{
    welborhooks::forgetRegistered();
}

int welborTestIsRegistered(const void *object)
{
    return welborhooks::isRegisteredObject(object);
}

size_t welborTestJournal(char *buffer, size_t size)
{
    return welborhooks::journal(buffer, size);
}

void welborTestClearJournal(void)
{
    welborhooks::clearJournal();
}

void welborTestFailOpens(int count)
{
    welborhooks::failOpens(count);
}
