/*
 * Big- and little-endian loads and stores of fixed width: the one set that
 * every format layer of the plug-ins reads and writes file bytes with. The
 * caller has checked that the bytes lie inside its span (the bounded cursors
 * kvx::ByteReader and advaudio::ByteReader do that for a run of fields).
 */
#ifndef KVXBYTES_H
#define KVXBYTES_H

#include <cstdint>

namespace kvx {

inline uint16_t loadLe16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t loadLe24(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }
inline uint32_t loadLe32(const uint8_t *p) { return loadLe24(p) | uint32_t(p[3]) << 24; }
inline uint64_t loadLe64(const uint8_t *p) { return loadLe32(p) | uint64_t(loadLe32(p + 4)) << 32; }
inline uint16_t loadBe16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t loadBe32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t loadBe64(const uint8_t *p) { return uint64_t(loadBe32(p)) << 32 | loadBe32(p + 4); }

inline void storeLe16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void storeLe24(uint8_t *p, uint32_t v)
{
    storeLe16(p, uint16_t(v));
    p[2] = uint8_t(v >> 16);
}
inline void storeLe32(uint8_t *p, uint32_t v)
{
    storeLe16(p, uint16_t(v));
    storeLe16(p + 2, uint16_t(v >> 16));
}
inline void storeLe64(uint8_t *p, uint64_t v)
{
    storeLe32(p, uint32_t(v));
    storeLe32(p + 4, uint32_t(v >> 32));
}

} // namespace kvx

#endif
