#pragma once

// The routing window's scenes: ten rows of 32 source masks, row 0 the fixed
// identity scene "Default", rows 1..9 the stored scenes. Word o of a row is
// the source mask of output o (bit k: source k feeds output o). Stored in the
// application settings, group "scenes", array "scene%1" per stored scene with
// the mask of output i under the key "scene%1". GUI thread only.

#include <array>
#include <cstddef>
#include <cstdint>

class SceneTable
{
public:
    static constexpr int kOutputs = 32;
    static constexpr int kStoredScenes = 9;
    static constexpr int kRows = kStoredScenes + 1;
    using Row = std::array<uint32_t, kOutputs>;

    static uint32_t identity(int channel) { return 1u << channel; }

    const Row &row(int scene) const { return m_rows[size_t(scene)]; }
    uint32_t word(int scene, int output) const { return m_rows[size_t(scene)][size_t(output)]; }
    void setWord(int scene, int output, uint32_t mask) { m_rows[size_t(scene)][size_t(output)] = mask; }
    // Sets or clears source `source` of output `output` in a scene.
    void setSource(int scene, int source, int output, bool on);
    void setIdentity(int scene);

    // Reads "scene1".."scene9" by number; writes nine identity scenes first
    // when the group holds none. A scene without a stored array is the
    // identity; entries beyond a shorter array route nothing; entries beyond
    // 32 are ignored.
    void load();
    // Stores one of the scenes 1..9; "Default" is never stored.
    void save(int scene) const;

private:
    std::array<Row, kRows> m_rows{};
};
