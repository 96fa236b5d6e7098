#pragma once

#include <cstdint>

// Constants of the processor's USB HID wire format, in one place so that the
// transport, the request builders and the virtual processor agree.
namespace Protocol {

constexpr unsigned short VendorId = 0x0483;
constexpr unsigned short ProductId = 0x5750;

// Every HID report is a full 64-byte transfer in both directions.
constexpr int ReportSize = 64;
constexpr int ReportPayloadMax = 62;
constexpr unsigned char ReportIdOut = 0x02;
constexpr unsigned char ReportIdIn = 0x01;
constexpr unsigned char ReportLengthMask = 0x7F;
constexpr unsigned char ReportLastFlag = 0x80;

constexpr int ChecksumSize = 2;
constexpr int ReadTimeoutMs = 500;
constexpr int AttemptsPerRequest = 5;
// One attempt's answer must be complete within this time of the request,
// whatever the device sends meanwhile, and may bring at most this many frames
// that are not it (corrupt, or answering another command) before the attempt
// counts as failed. Without both, a device that chatters holds a request for
// good, and sooner or later a garbage frame passes the 16-bit checksum.
constexpr int AnswerDeadlineMs = 3000;
constexpr int MaxDroppedFramesPerAnswer = 16;
// Input reports thrown away before a request, at most.
constexpr int MaxDrainedReports = 4096;

// Command codes (byte 0 of a request and of its response).
constexpr unsigned char CmdReadParam = 0x01;
constexpr unsigned char CmdWriteParam = 0x02;
constexpr unsigned char CmdReadPlugin = 0x03;
constexpr unsigned char CmdWritePluginBlock = 0x04;
constexpr unsigned char CmdReboot = 0x05;
constexpr unsigned char CmdRunBootloader = 0x06;

// Status byte (byte 1 of a response), read as a signed 8-bit value.
constexpr signed char StatusOk = 0;
// First plugin block refused because the device is still erasing its memory.
constexpr signed char StatusBusyErasing = 8;

// Reboot and bootloader requests carry this value so that a stray byte cannot
// trigger them (little-endian on the wire: A6 35 4F 5D).
constexpr std::int32_t ServiceConfirmation = 0x5D4F35A6;

constexpr int PluginBlockSize = 116;

// Upper bound on one answer's frame. A plugin read-back is the largest answer
// the device sends; a device that never sets the last-report flag must not
// make the host's buffer grow without end.
constexpr int MaxAnswerFrameSize = 4 * 1024 * 1024;

} // namespace Protocol
