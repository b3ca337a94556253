#include "Vmohttp.h"

namespace {

constexpr int kNotLoaded = -1;

} // namespace

int vmo_httpInit()
{
    return kNotLoaded;
}

int vmo_httpStart()
{
    return kNotLoaded;
}

int vmo_httpQuit()
{
    return kNotLoaded;
}

int vmo_httpSetMediaCmdCallback(unsigned int, VmoMediaCmdCallback)
{
    return kNotLoaded;
}

int vmo_httpSetHTTPCallback(VmoHttpCallback)
{
    return kNotLoaded;
}
