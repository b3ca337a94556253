// The program carries the distribution's OpenSSL for the outside libraries
// loaded into it: a library that does not link OpenSSL itself finds the TLS
// and BIO-pair functions through the process.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

std::string commandOutput(const std::string &command)
{
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

} // namespace

TEST(OpenSsl, ALoadedLibraryReachesTlsThroughTheProcess)
{
    void *probe = dlopen(TLS_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    auto tlsProbe = reinterpret_cast<int (*)()>(dlsym(probe, "tlsProbe"));
    ASSERT_NE(tlsProbe, nullptr);
    EXPECT_EQ(tlsProbe(), 1);
    dlclose(probe);
}

TEST(OpenSsl, TheProgramNeedsTheDistributionsOpenSsl3)
{
    const std::string dynamic = commandOutput("readelf -d " VIREMO_BINARY_DIR "/bin/viremo");
    ASSERT_FALSE(dynamic.empty());
    EXPECT_NE(dynamic.find("[libssl.so.3]"), std::string::npos);
    EXPECT_NE(dynamic.find("[libcrypto.so.3]"), std::string::npos);
}
