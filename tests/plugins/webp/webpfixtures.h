// Test clips made by the webp tools (make_webp_fixtures.py) at build time, read
// by every test process.
#pragma once

#include "testfiles.h"

#include <cstdint>
#include <string>
#include <vector>

// The folder holding the clips the webp tools made at build time.
const std::string &webpFixtureDir();
// Path of one clip in that folder, e.g. webpFixture("lossy.webp").
std::string webpFixture(const std::string &name);
// The clips made by img2webp and gif2webp.
const std::vector<std::string> &webpAnimationFixtures();

// A fresh empty folder in the process's temporary folder.
std::string freshFolder(const std::string &name);

// The "VP8 " payload of a lossy still made by cwebp from a picture of
// width x height with the given seed (a plain VP8 key frame).
std::vector<uint8_t> lossyKeyFrame(uint32_t width, uint32_t height, int seed);
