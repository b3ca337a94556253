#pragma once

// The texture set of one scope panel: the GL names of its planes'
// textures, which set they belong to (a count of the sets the panel made,
// since GL may hand a released name out again), the view size and storage
// the set was made for, and what each texture was last filled with, so
// that a fill of the image a texture already holds is skipped. The panel
// makes the set (its draw type decides the storage) and asks the board to
// fill it; this keeps the books. GUI thread only; GL calls need the
// panel's context.

#include "panelrules.h"

#include <QSize>

#include <array>
#include <cstdint>

class QOpenGLFunctions;

class PanelTextures
{
public:
    static constexpr int kPlanes = 4;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // What a fill put into a texture: the board's image (its frame time
    // where the board does not name images), the set and the texture, and
    // the zoom the fill asked for.
    struct Stamp {
        bool valid = false;
        uint64_t frame = 0;
        uint32_t set = 0, texture = 0;
        float zoomX = 1, zoomY = 1;
        bool operator==(const Stamp &o) const
        {
            return valid && o.valid && frame == o.frame && set == o.set && texture == o.texture &&
                   zoomX == o.zoomX && zoomY == o.zoomY;
        }
    };

    // The board's image as a fill stamp frame: a named image, or a frame
    // time.
    static uint64_t namedFrame(uint32_t image) { return uint64_t(1) << 32 | image; }
    static bool isNamed(uint64_t frame) { return (frame >> 32) != 0; }

    uint32_t name(int plane) const { return plane >= 0 && plane < kPlanes ? m_names[size_t(plane)] : kNone; }
    bool made() const { return m_names[0] != kNone; }
    uint32_t sets() const { return m_sets; }
    bool madeFor(QSize view) const { return view == m_view; }

    // Takes the names of a new set made for the view with that storage.
    void adopt(const uint32_t *names, const panel::TextureSet &storage, QSize view);
    // A set made again with the storage the one held has keeps its
    // textures: the driver would clear new storage of that size (a
    // picture's is megabytes) only for the next fill to overwrite it. It
    // counts as a new set, so every plane is filled again. False when the
    // storage differs or there is no set.
    bool renew(const panel::TextureSet &storage, QSize view);
    // The next look at the set finds it made for no view.
    void forgetView() { m_view = QSize(); }
    // Releases the set: deletes the textures through gl (null when the
    // panel has no context, which then owns no GL object) and forgets
    // them. Counts as a new set either way.
    void release(QOpenGLFunctions *gl);

    // The stamp of a fill of the plane with the board's frame now.
    Stamp stampFor(int plane, uint64_t frame, float zoomX, float zoomY) const;
    // The plane already holds what the stamp describes.
    bool holds(int plane, const Stamp &stamp) const;
    void filled(int plane, const Stamp &stamp);
    // The board drew nothing into the plane: the next fill asks again.
    void unfilled(int plane);
    // The plane's texture holds an image the board filled into this set:
    // one not filled since the set was made (or renewed, keeping another
    // drawing's image) or refused at its last fill holds nothing to show.
    bool holdsFill(int plane) const;
    // The board's image the plane holds where the board named it.
    bool holdsNamedImage(int plane, uint32_t *image) const;

private:
    std::array<uint32_t, kPlanes> m_names{kNone, kNone, kNone, kNone};
    std::array<Stamp, kPlanes> m_filled{};
    uint32_t m_sets = 0;
    QSize m_view;
    panel::TextureSet m_storage{};
};
