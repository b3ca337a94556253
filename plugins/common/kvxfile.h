// Small file checks the plug-ins share.
#ifndef KVXFILE_H
#define KVXFILE_H

// True when the file opens for reading (open existing, shared read).
bool kvxFileReadable(const char *path);

#endif
