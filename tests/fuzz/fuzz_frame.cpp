// Frame reassembly and the checksum: input reports as the device might send
// them, cut at fuzzed lengths, and messages framed and cut by the host's rules.
#include "protocol/frame.h"
#include "tests/fuzz/fuzzapplication.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

namespace {

// Small cap so the "answer too long" path is reached without megabytes.
constexpr int MaxFrame = 1024;

// A message framed and cut into reports comes back whole through the assembler.
void checkRoundTrip(const QByteArray &message)
{
    // Every message starts with its command byte; a frame must be longer than its checksum.
    if (message.isEmpty())
        return;
    const QByteArray frame = Frame::wrap(message);
    FUZZ_CHECK(frame.size() == message.size() + Protocol::ChecksumSize);
    QByteArray unwrapped;
    FUZZ_CHECK(Frame::unwrap(frame, &unwrapped) && unwrapped == message);

    const QVector<QByteArray> reports = Frame::toReports(frame, Protocol::ReportIdIn);
    Frame::ReportAssembler assembler(Protocol::ReportIdIn, MaxFrame);
    for (int i = 0; i < reports.size(); ++i) {
        const QByteArray &report = reports.at(i);
        FUZZ_CHECK(report.size() == Protocol::ReportSize);
        const auto result = assembler.feed(
            reinterpret_cast<const unsigned char *>(report.constData()), report.size());
        if (frame.size() > MaxFrame) {
            if (result == Frame::ReportAssembler::Result::Malformed)
                return;
            FUZZ_CHECK(result == Frame::ReportAssembler::Result::NeedMore);
            continue;
        }
        const bool last = i == reports.size() - 1;
        FUZZ_CHECK(result
                   == (last ? Frame::ReportAssembler::Result::Complete
                            : Frame::ReportAssembler::Result::NeedMore));
    }
    if (frame.size() <= MaxFrame)
        FUZZ_CHECK(assembler.message() == message);
}

// Raw reports: whatever the assembler accepts as complete is a frame whose
// checksum matches, and its buffer never grows past the cap.
void feedRawReports(FuzzedDataProvider &data)
{
    Frame::ReportAssembler assembler(Protocol::ReportIdIn, MaxFrame);
    QByteArray gathered; // the payload bytes of the answer in progress, as the fuzzer sent them
    while (data.remaining_bytes() > 0) {
        const int length = data.ConsumeIntegralInRange<int>(0, Protocol::ReportSize);
        const std::string bytes = data.ConsumeBytesAsString(length);
        const auto *report = reinterpret_cast<const unsigned char *>(bytes.data());
        const int size = int(bytes.size());
        const auto result = assembler.feed(report, size);
        FUZZ_CHECK(assembler.pending().size() <= MaxFrame);
        switch (result) {
        case Frame::ReportAssembler::Result::NeedMore:
        case Frame::ReportAssembler::Result::Complete:
        case Frame::ReportAssembler::Result::Dropped: {
            // Only a report with our id and a truthful length is ever taken.
            FUZZ_CHECK(size > 2 && report[0] == Protocol::ReportIdIn);
            const int count = report[1] & Protocol::ReportLengthMask;
            FUZZ_CHECK(count <= Protocol::ReportPayloadMax && count <= size - 2);
            gathered.append(reinterpret_cast<const char *>(report) + 2, count);
            break;
        }
        case Frame::ReportAssembler::Result::Malformed:
            // A refused report leaves the answer in progress alone, unless it
            // pushed it past the cap, which empties it.
            if (assembler.pending().isEmpty())
                gathered.clear();
            FUZZ_CHECK(assembler.pending() == gathered);
            continue;
        }
        if (result == Frame::ReportAssembler::Result::NeedMore) {
            FUZZ_CHECK(assembler.pending() == gathered);
            continue;
        }
        FUZZ_CHECK(assembler.pending().isEmpty());
        QByteArray message;
        const bool good = Frame::unwrap(gathered, &message);
        FUZZ_CHECK(good == (result == Frame::ReportAssembler::Result::Complete));
        if (good) {
            FUZZ_CHECK(assembler.message() == message);
            FUZZ_CHECK(Frame::wrap(message) == gathered);
        }
        gathered.clear();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    if (data.ConsumeBool()) {
        const std::string text = data.ConsumeRemainingBytesAsString();
        checkRoundTrip(QByteArray(text.data(), int(text.size())));
    } else {
        feedRawReports(data);
    }
    return 0;
}
