// The HTTP request text as the network gives it: the server library's
// target routing, decoding and access rules, then the command interface's
// reading and dispatch over a fake window.
#include "access.h"
#include "fakecommandtarget.h"
#include "head.h"
#include "httpcommand.h"
#include "target.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// One input plays several parts: whole as a target, and split at its first newline into header
// values. Dispatch runs only when routing finds a command.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string raw(reinterpret_cast<const char *>(data), size);

    const ruz::Target target = ruz::routeTarget(raw);
    std::string decoded;
    ruz::percentDecodeOnce(raw, decoded);
    // Without a newline cut is npos, so first takes the whole input and rest stays empty.
    const std::size_t cut = raw.find('\n');
    const std::string first = raw.substr(0, cut);
    const std::string rest = cut == std::string::npos ? std::string() : raw.substr(cut + 1);
    ruz::parseAllowList(first);
    ruz::RequestHeaders headers;
    // first and rest outlive the check, so these pointers stay valid through it.
    headers.host = first.c_str();
    headers.origin = rest.c_str();
    headers.fetchSite = rest.c_str();
    headers.referer = rest.c_str();
    ruz::requestAllowed(headers, "scopehost");
    ruz::wellFormedHost(first.c_str());
    ruz::targetHasControl(raw.data(), raw.size());

    if (target.route == ruz::Route::Command) {
        static const QString folder(QDir::tempPath() + QStringLiteral("/events"));
        // A new fake for each input, so its state cannot leak into the next one.
        FakeCommandTarget fake;
        fake.folder = folder;
        QByteArray reply;
        std::unique_ptr<http::ReplyStream> stream;
        const unsigned int length = http::dispatch(target.request.c_str(), fake, reply, stream);
        // kStream must be returned exactly when a stream was handed over.
        if ((length == http::kStream) != bool(stream))
            std::abort();
        // The three special results are not lengths; otherwise the number must match the bytes in
        // reply.
        if (length != http::kNoCommand && length != http::kBusy && length != http::kStream &&
            length != unsigned(reply.size()))
            std::abort();
        // Reads the stream to its end so that its producer runs too; the bytes are dropped.
        char piece[4096];
        while (stream && stream->read(piece, sizeof piece) > 0) {
        }
    }
    return 0;
}
