#pragma once

#include "protocol/protocol.h"

// Status bytes the virtual processor answers with (byte 1 of a response).
// Only 0 and 8 carry a meaning for the tool; the rest let tests tell refusals
// apart.
namespace VirtualStatus {

constexpr signed char Ok = Protocol::StatusOk;
// No parameter lives at the address path.
constexpr signed char UnknownPath = 1;
// The value bytes do not have the parameter's fixed length.
constexpr signed char WrongLength = 2;
// Levels and versions only ever come from the device.
constexpr signed char ReadOnly = 3;
// The value is outside the parameter's range (index, number, record type).
constexpr signed char OutOfRange = 4;
// The request does not have the layout of its command.
constexpr signed char BadRequest = 5;
// Reboot or bootloader without the service confirmation bytes.
constexpr signed char BadConfirmation = 6;
// Plugin offset negative, unaligned, beyond the stored image or leaving a gap.
constexpr signed char BadOffset = 7;
// First plugin block while the plugin memory is still being erased.
constexpr signed char BusyErasing = Protocol::StatusBusyErasing;
// The plugin would not fit into plugin memory.
constexpr signed char PluginTooLarge = 9;
// The command code is not one of the six.
constexpr signed char UnknownCommand = 10;
// The zero bytes that pad the last plugin block are not zero.
constexpr signed char BadPadding = 11;
// Default status of an error injected by a test for one path.
constexpr signed char Injected = 12;

} // namespace VirtualStatus
