// The 86-byte crossover and 33-byte equaliser records. A record that decodes
// encodes back to the same bytes (the high-pass flag read as 1 or 0) or is
// refused; and whatever the host encodes decodes to the values it meant, within
// one fixed-point step.
#include "protocol/filterrecords.h"
#include "protocol/fixedpoint.h"
#include "tests/fuzz/fuzzapplication.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double FixedStep = 1.0 / 16777216.0; // 2^-24

float floatAt(const QByteArray &record, int offset)
{
    float value;
    std::memcpy(&value, record.constData() + offset, sizeof value);
    return value;
}

bool finite(const BiquadSection &s)
{
    return std::isfinite(s.a1) && std::isfinite(s.a2) && std::isfinite(s.b0) && std::isfinite(s.b1)
        && std::isfinite(s.b2);
}

void decodeXover(const QByteArray &record)
{
    XoverFilterSettings settings;
    XoverCoefficients coefficients;
    const bool ok = decodeXoverRecord(record, &settings, &coefficients);
    const bool valid = record.size() == XoverRecordSize && quint8(record.at(0)) < xoverTypeCount
        && std::isfinite(floatAt(record, 2));
    FUZZ_CHECK(ok == valid);
    if (!ok) {
        FUZZ_CHECK(settings.frequency == XoverFilterSettings().frequency);
        return;
    }
    for (const BiquadSection &section : coefficients)
        FUZZ_CHECK(finite(section));
    QByteArray expected = record;
    expected[1] = char(record.at(1) == 1 ? 1 : 0);
    FUZZ_CHECK(encodeXoverRecord(settings, coefficients) == expected);
}

void decodePEQ(const QByteArray &record)
{
    PEQSettings settings;
    BiquadSection section;
    const bool ok = decodePEQRecord(record, &settings, &section);
    const bool valid = record.size() == PEQRecordSize && quint8(record.at(0)) < peqTypeCount
        && std::isfinite(floatAt(record, 1)) && std::isfinite(floatAt(record, 5))
        && std::isfinite(floatAt(record, 9));
    FUZZ_CHECK(ok == valid);
    if (!ok) {
        FUZZ_CHECK(settings.q == PEQSettings().q);
        return;
    }
    FUZZ_CHECK(finite(section));
    FUZZ_CHECK(encodePEQRecord(settings, section) == record);
}

// One coefficient through the wire: truncated toward zero by less than a step
// inside the 8.24 range, saturated outside it, zero for NaN.
void checkCoefficient(double sent, double received)
{
    FUZZ_CHECK(std::isfinite(received));
    if (std::isnan(sent)) {
        FUZZ_CHECK(received == 0.0);
        return;
    }
    if (std::fabs(sent) < 128.0 - FixedStep) {
        FUZZ_CHECK(std::fabs(received) <= std::fabs(sent));
        FUZZ_CHECK(std::fabs(sent - received) < FixedStep);
    } else {
        FUZZ_CHECK(std::fabs(received) >= 128.0 - 2 * FixedStep);
        FUZZ_CHECK(std::signbit(received) == std::signbit(sent) || received == 0.0);
    }
}

void checkSection(const BiquadSection &sent, const BiquadSection &received)
{
    checkCoefficient(sent.a1, received.a1);
    checkCoefficient(sent.a2, received.a2);
    checkCoefficient(sent.b0, received.b0);
    checkCoefficient(sent.b1, received.b1);
    checkCoefficient(sent.b2, received.b2);
}

// A single-precision field: the nearest float, saturated at the float range.
void checkNarrowed(double sent, double received)
{
    if (std::isnan(sent))
        return; // the record is refused, checked by the caller
    const double largest = std::numeric_limits<float>::max();
    FUZZ_CHECK(received == double(float(std::fmax(-largest, std::fmin(largest, sent)))));
}

BiquadSection consumeSection(FuzzedDataProvider &data)
{
    return BiquadSection {data.ConsumeFloatingPoint<double>(), data.ConsumeFloatingPoint<double>(),
                          data.ConsumeFloatingPoint<double>(), data.ConsumeFloatingPoint<double>(),
                          data.ConsumeFloatingPoint<double>()};
}

void encodeXover(FuzzedDataProvider &data)
{
    XoverFilterSettings settings;
    settings.type = data.ConsumeIntegralInRange<quint32>(0, xoverTypeCount - 1);
    settings.highpass = data.ConsumeBool();
    settings.frequency = data.ConsumeFloatingPoint<double>();
    XoverCoefficients sent;
    for (BiquadSection &section : sent)
        section = consumeSection(data);
    const QByteArray record = encodeXoverRecord(settings, sent);
    FUZZ_CHECK(record.size() == XoverRecordSize);
    XoverFilterSettings readSettings;
    XoverCoefficients received;
    const bool ok = decodeXoverRecord(record, &readSettings, &received);
    FUZZ_CHECK(ok == !std::isnan(settings.frequency));
    if (!ok)
        return;
    FUZZ_CHECK(readSettings.type == settings.type && readSettings.highpass == settings.highpass);
    checkNarrowed(settings.frequency, readSettings.frequency);
    for (size_t i = 0; i < sent.size(); ++i)
        checkSection(sent[i], received[i]);
}

void encodePEQ(FuzzedDataProvider &data)
{
    PEQSettings settings;
    settings.type = data.ConsumeIntegralInRange<quint32>(0, peqTypeCount - 1);
    settings.frequency = data.ConsumeFloatingPoint<double>();
    settings.gain = data.ConsumeFloatingPoint<double>();
    settings.q = data.ConsumeFloatingPoint<double>();
    const BiquadSection sent = consumeSection(data);
    const QByteArray record = encodePEQRecord(settings, sent);
    FUZZ_CHECK(record.size() == PEQRecordSize);
    PEQSettings readSettings;
    BiquadSection received;
    const bool ok = decodePEQRecord(record, &readSettings, &received);
    FUZZ_CHECK(ok
               == !(std::isnan(settings.frequency) || std::isnan(settings.gain)
                    || std::isnan(settings.q)));
    if (!ok)
        return;
    FUZZ_CHECK(readSettings.type == settings.type);
    checkNarrowed(settings.frequency, readSettings.frequency);
    checkNarrowed(settings.gain, readSettings.gain);
    checkNarrowed(settings.q, readSettings.q);
    checkSection(sent, received);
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
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
        const std::string record = data.ConsumeRemainingBytesAsString();
        decodeXover(QByteArray(record.data(), int(record.size())));
        break;
    }
    case 1: {
        const std::string record = data.ConsumeRemainingBytesAsString();
        decodePEQ(QByteArray(record.data(), int(record.size())));
        break;
    }
    case 2:
        encodeXover(data);
        break;
    default:
        encodePEQ(data);
        break;
    }
    return 0;
}
