#pragma once

// Limits of the device's parameters that more than the node itself needs
// (the fader's taper and scale, the fader's own check of a position).
namespace ParamLimits {

// Channel and master volume.
inline constexpr double VolumeMinDb = -120.0;
inline constexpr double VolumeMaxDb = 3.0;
inline constexpr double VolumeStepDb = 0.1;
inline constexpr int VolumeDecimals = 1;

} // namespace ParamLimits
