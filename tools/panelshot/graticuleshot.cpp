// panelshot graticule: a structure file painted as the panel's graticule
// pass paints the board's answer for that draw type.
#include "options.h"
#include "shots.h"

#include "graticulepaint.h"
#include "overlayrules.h"
#include "panelrules.h"
#include "settingsvmo.h"

#include <QFile>
#include <QPixmap>

#include <cstdio>
#include <vector>

using namespace panel;

namespace {

int failGraticule(const QString &message)
{
    std::fprintf(stderr, "panelshot graticule: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int graticuleShot(const QStringList &args)
{
    Options o;
    QString error;
    if (!o.parse(args, {"type", "flags", "brightness", "size", "structure"}, &error))
        return failGraticule(error);
    // These values stand when an option is absent, because number() then succeeds without writing.
    long long type = 0, flags = 0, brightness = 100;
    int w = 0, h = 0;
    // Presence is tested here since number() accepts a missing --type and would leave it at 0.
    if (!o.has("type") || !o.has("size") || !o.has("structure") || o.positional().size() != 1)
        return failGraticule("needs --type, --size, --structure and one OUT.png");
    if (!o.number("type", &type, &error) || !o.number("flags", &flags, &error) ||
        !o.number("brightness", &brightness, &error) || !o.size("size", &w, &h, &error))
        return failGraticule(error);
    // Flags may be written as signed or unsigned 32-bit numbers: -1 and 0xFFFFFFFF both become
    // 0xFFFFFFFF in the cast below.
    if (brightness < 0 || brightness > 0xFFFFFFFFLL || flags < -0x80000000LL || flags > 0xFFFFFFFFLL)
        return failGraticule("--flags or --brightness out of range");

    const GraticuleClass row = graticuleClassFor(int(type));
    const uint32_t structureSize = structureBytes(row);
    // The board's answer for this type: the structure is taken when it
    // is whole and the type is one the row accepts, else zeros.
    std::vector<uint8_t> buffer(structureSize, 0);
    // With no structure for the row, or a type it does not accept, the file is never opened, so
    // even an unreadable path still yields a picture.
    if (structureSize != 0 && acceptsAnswer(row, int(type), int(type))) {
        QFile file(o.text("structure"));
        if (!file.open(QIODevice::ReadOnly))
            return failGraticule("cannot read " + o.text("structure"));
        // At most structureSize bytes are read, so a longer file is cut to its beginning. A
        // shorter one is not an error: the buffer stays all zeros rather than partly filled.
        const QByteArray bytes = file.read(structureSize);
        if (uint32_t(bytes.size()) >= structureSize)
            std::copy(bytes.begin(), bytes.end(), buffer.begin());
    }
    GraticuleJob job;
    job.graticuleClass = classAfterAnswer(row, int(type));
    job.drawType = int(type);
    job.flags = uint32_t(flags);
    job.brightness = uint32_t(brightness);
    job.size = QSize(w, h);
    // The job only points into buffer, which therefore has to outlive paintGraticule and keep its
    // size.
    job.bytes = buffer.data();
    job.byteCount = buffer.size();
    if (job.graticuleClass == GRAT_LOUDNESS_METERS)
        job.audioScaleType = intViremo(QStringLiteral("audioScaleType"), 1);
    // A new pixmap's contents are undefined, so it is cleared first; whatever the painter leaves
    // alone stays transparent in the PNG.
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::transparent);
    paintGraticule(job, &pixmap);
    if (!pixmap.save(o.positional().first(), "PNG"))
        return failGraticule("cannot write " + o.positional().first());
    return 0;
}
