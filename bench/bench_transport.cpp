#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualwire.h"
#include "protocol/frame.h"
#include "protocol/protocol.h"

#include <benchmark/benchmark.h>
#include <hidapi.h>

#include <memory>

namespace {

QByteArray message(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 31);
    return bytes;
}

// Checksum and cutting of one request, from a read (3 bytes) to a plugin block.
void frameAndCut(benchmark::State &state)
{
    const QByteArray request = message(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QVector<QByteArray> reports =
            Frame::toReports(Frame::wrap(request), Protocol::ReportIdOut);
        benchmark::DoNotOptimize(reports.constData());
    }
    state.SetBytesProcessed(state.iterations() * request.size());
}
BENCHMARK(frameAndCut)->Arg(3)->Arg(69)->Arg(121)->Arg(1024);

void reassemble(benchmark::State &state)
{
    const QVector<QByteArray> reports =
        VirtualWire::inputReports(VirtualWire::frame(message(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        Frame::ReportAssembler assembler(Protocol::ReportIdIn);
        for (const QByteArray &report : reports)
            assembler.feed(reinterpret_cast<const unsigned char *>(report.constData()),
                           report.size());
        benchmark::DoNotOptimize(assembler.message().constData());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(reassemble)->Arg(6)->Arg(90)->Arg(118)->Arg(1024);

// One parameter read through the virtual hidapi without USB timing: the cost
// the emulator adds to every exchange of a test.
void virtualReadExchange(benchmark::State &state)
{
    auto processor = std::make_shared<VirtualProcessor>(16);
    processor->setLevelSimulation(false);
    VirtualHidBackend::attach(processor);
    hid_device *device = hid_open(Protocol::VendorId, Protocol::ProductId, nullptr);
    const QVector<QByteArray> request =
        Frame::toReports(Frame::wrap(QByteArray::fromHex("0103820129")), Protocol::ReportIdOut);
    unsigned char report[Protocol::ReportSize];
    for (auto _ : state) {
        for (const QByteArray &out : request)
            hid_write(device, reinterpret_cast<const unsigned char *>(out.constData()), out.size());
        Frame::ReportAssembler assembler(Protocol::ReportIdIn);
        Frame::ReportAssembler::Result result;
        do {
            const int got =
                hid_read_timeout(device, report, sizeof report, Protocol::ReadTimeoutMs);
            result = assembler.feed(report, got);
        } while (result == Frame::ReportAssembler::Result::NeedMore);
        if (result != Frame::ReportAssembler::Result::Complete)
            state.SkipWithError("exchange failed");
    }
    hid_close(device);
    VirtualHidBackend::detach();
}
BENCHMARK(virtualReadExchange);

} // namespace

BENCHMARK_MAIN();
