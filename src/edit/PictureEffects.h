// The picture values of a file: saturation, brightness and contrast in one
// pass, and an exposure curve. Both change a 24-bit picture in place
// through tables built per call on the stack (the adjustment's is 64 KiB),
// so they may run on several pictures at once; per pixel they only add and
// look up. Given a band pool, they split the rows into its bands, with the
// same result as without one.
#pragma once

#include <cstdint>

#include "edit/PictureView.h"
#include "platform/BandPool.h"

namespace reelsmith::edit {

// brightness 0..512 (256 keeps the value), contrast -100..100 (0 keeps it),
// saturation 0..512 (256 keeps it, 0 makes grey). Saturation is applied
// first, as a blend toward the pixel's channel mean, then brightness and
// contrast through one level table. (256, 0, 256) is the identity.
void ApplyPictureAdjust(const TPictureView& picture, std::int32_t brightness, std::int32_t contrast,
                        std::int32_t saturation, platform::TBandPool* bands = nullptr);

// exposure -255..512 in practice: positive lifts dark and middle values
// toward white, negative pulls them toward black; 0 is the identity and
// 255 stays 255 either way.
void ApplyExposure(const TPictureView& picture, float exposure, platform::TBandPool* bands = nullptr);

// ApplyPictureAdjust then ApplyExposure, with the same result, in one pass.
void ApplyPictureAdjustAndExposure(const TPictureView& picture, std::int32_t brightness, std::int32_t contrast,
                                   std::int32_t saturation, float exposure, platform::TBandPool* bands = nullptr);

}  // namespace reelsmith::edit
