/*
 * Keeps track of the texture names a panel holds and what each was last filled with. adopt and
 * release raise m_sets, as does a successful renew, and a stamp carries the count it was made
 * under, so one increment outdates the earlier fills without touching m_filled.
 */
#include "paneltextures.h"

#include <QOpenGLFunctions>

// Overwrites the names without deleting the old ones, so release comes first while a set is held.
void PanelTextures::adopt(const uint32_t *names, const panel::TextureSet &storage, QSize view)
{
    ++m_sets;
    for (int i = 0; i < kPlanes; ++i)
        m_names[size_t(i)] = i < storage.count ? names[i] : kNone;
    m_view = view;
    m_storage = storage;
}

bool PanelTextures::renew(const panel::TextureSet &storage, QSize view)
{
    if (!made() || !(storage == m_storage))
        return false;
    ++m_sets;
    m_view = view;
    return true;
}

void PanelTextures::release(QOpenGLFunctions *gl)
{
    ++m_sets;
    for (uint32_t &name : m_names) {
        if (name == kNone)
            continue;
        // With a null gl the names are only forgotten; deleting needs a current context that
        // shares them.
        if (gl) {
            const GLuint texture = name;
            gl->glDeleteTextures(1, &texture);
        }
        name = kNone;
    }
}

PanelTextures::Stamp PanelTextures::stampFor(int plane, uint64_t frame, float zoomX, float zoomY) const
{
    return {true, frame, m_sets, name(plane), zoomX, zoomY};
}

bool PanelTextures::holds(int plane, const Stamp &stamp) const
{
    return plane >= 0 && plane < kPlanes && stamp == m_filled[size_t(plane)];
}

void PanelTextures::filled(int plane, const Stamp &stamp)
{
    if (plane >= 0 && plane < kPlanes)
        m_filled[size_t(plane)] = stamp;
}

void PanelTextures::unfilled(int plane)
{
    if (plane >= 0 && plane < kPlanes)
        m_filled[size_t(plane)] = Stamp{};
}

bool PanelTextures::holdsFill(int plane) const
{
    if (plane < 0 || plane >= kPlanes)
        return false;
    // Frame and zoom are not compared: whatever was filled into this set counts.
    const Stamp &s = m_filled[size_t(plane)];
    return s.valid && s.set == m_sets && s.texture == m_names[size_t(plane)];
}

bool PanelTextures::holdsNamedImage(int plane, uint32_t *image) const
{
    if (!holdsFill(plane) || !isNamed(m_filled[size_t(plane)].frame))
        return false;
    *image = uint32_t(m_filled[size_t(plane)].frame);
    return true;
}
