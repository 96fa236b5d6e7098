#pragma once

// Address ids of the device's parameter hierarchy. The channel ids take the
// two-byte form with the channel number as index.
namespace AddressId {
constexpr int AnalogInput = 1;
constexpr int AnalogOutput = 2;
constexpr int DigitalInput = 3;
constexpr int DigitalOutput = 4;
constexpr int MasterVolume = 6;
constexpr int Volume = 7;
constexpr int Delay = 8;
constexpr int Mute = 9;
constexpr int Invert = 10;
constexpr int Peq = 11;
constexpr int PeqBand = 12; // two-byte, index = band number
constexpr int Xover = 13;
constexpr int XoverLowpass = 14;
constexpr int XoverHighpass = 15;
constexpr int Sources = 16;
constexpr int Preset = 17;
constexpr int Level = 18;
constexpr int VolumeSource = 19;
constexpr int PresetSource = 20;
constexpr int SpdifCable = 21;
constexpr int AutoInput = 22;
constexpr int DacAk449x = 23;
constexpr int Ak449xFilterFirst = 24; // to 27, one per channel pair
constexpr int DacSabre = 28;
constexpr int SabreFilter = 29;
constexpr int SabreSecondHarmonic = 30;
constexpr int SabreThirdHarmonic = 31;
constexpr int SabreAddFilter = 32;
constexpr int FirmwareVersion = 33;
constexpr int PluginVersion = 34;
constexpr int DacModel = 35;
constexpr int SubwooferChannel = 36;
constexpr int SubwooferVolume = 37;
constexpr int SubwooferMode = 38;
constexpr int RemoteScreen = 39;
constexpr int InputSource = 40;
constexpr int Label = 41;
} // namespace AddressId
