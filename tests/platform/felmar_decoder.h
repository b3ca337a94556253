// The board's media module as its test copy, whose decoder a test can hold
// back and whose progress it can wait for (felmar_test.h): the board loads
// that copy in place of the shipped module while a HeldDecoder lives. A
// test program that uses it links the copy (SEAMS felmar_media).
#pragma once

#include "media/mediamodule.h"

#include <felmar_test.h>

#include <cstdint>
#include <string>

namespace felmartest {

class HeldDecoder {
public:
    HeldDecoder()
    {
        const std::string path = felmarTestModulePath();
        felmar::media::setModuleFolder(path.substr(0, path.rfind('/')));
        felmarTestStallDecoder(0);
    }
    ~HeldDecoder()
    {
        felmarTestReleaseDecoder();
        felmar::media::setModuleFolder("");
    }
    HeldDecoder(const HeldDecoder &) = delete;
    HeldDecoder &operator=(const HeldDecoder &) = delete;

    // The decoder stops before picture n of its file (from 1) until released.
    void stallBefore(uint64_t picture) { felmarTestStallDecoder(picture); }
    void release() { felmarTestReleaseDecoder(); }
    bool stalled() const { return felmarTestDecoderStalled() != 0; }
    uint64_t pictures() const { return decoded().first; }
    // Until the file input has taken that much from the decoder, or the
    // decoder stands at its stop; false only for a hang.
    bool waitFor(uint64_t pictures, uint64_t samples) const
    {
        return felmarTestWaitDecoded(pictures, samples, kCeilingMs) != 0;
    }

private:
    static constexpr uint32_t kCeilingMs = 60000;
    std::pair<uint64_t, uint64_t> decoded() const
    {
        uint64_t p = 0, s = 0;
        felmarTestDecoded(&p, &s);
        return {p, s};
    }
};

} // namespace felmartest
