#include "dsp/eqtextparser.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

#include <cmath>

namespace {

// A file with more control bytes than this share is not text.
constexpr double MaxControlShare = 0.05;

bool isControlByte(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f';
}

QString refusedText(const QByteArray &bytes)
{
    if (bytes.size() > EqTextParser::MaxBytes)
        return QStringLiteral("the file is larger than %1 KB: not a filter text")
            .arg(EqTextParser::MaxBytes / 1024);
    return {};
}

// The UTF-16 code units after the byte order mark; an odd last byte is no
// code unit and is dropped.
QString fromUtf16(const QByteArray &bytes, bool littleEndian)
{
    QString text(int(bytes.size() / 2 - 1), Qt::Uninitialized);
    const uchar *unit = reinterpret_cast<const uchar *>(bytes.constData()) + 2;
    for (QChar &c : text) {
        c = QChar(littleEndian ? qFromLittleEndian<quint16>(unit) : qFromBigEndian<quint16>(unit));
        unit += 2;
    }
    return text;
}

// UTF-16 only with its byte order mark; otherwise UTF-8 when the bytes are
// valid UTF-8, else Latin-1 (every byte is a character there).
bool decode(const QByteArray &bytes, QString *text, QString *refusal)
{
    const bool utf16le = bytes.startsWith("\xff\xfe");
    const bool utf16be = bytes.startsWith("\xfe\xff");
    if (utf16le || utf16be) {
        *text = fromUtf16(bytes, utf16le);
        return true;
    }
    int control = 0;
    for (const char c : bytes) {
        if (c == '\0') {
            *refusal =
                QStringLiteral("the file holds binary data (a zero byte): not a filter text");
            return false;
        }
        control += isControlByte(static_cast<unsigned char>(c)) ? 1 : 0;
    }
    if (control > MaxControlShare * bytes.size()) {
        *refusal = QStringLiteral("the file holds binary data: not a filter text");
        return false;
    }
    // Invalid UTF-8 decodes to replacement characters, which do not encode
    // back to the same bytes; valid UTF-8 always does.
    const QString asUtf8 = QString::fromUtf8(bytes);
    *text = asUtf8.toUtf8() == bytes ? asUtf8 : QString::fromLatin1(bytes);
    if (text->startsWith(QChar(0xfeff)))
        text->remove(0, 1);
    return true;
}

struct Number
{
    double value = 0.0;
    QString unit; // "hz", "khz", "db" or empty, lower case
};

// "1000", "-3.0", "+2", "1000Hz", "1.2kHz", "-3dB"; C locale only, since a comma
// separates the values of the short form.
bool parseNumber(const QString &token, Number *number)
{
    static const QRegularExpression re(
        QStringLiteral("^([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)(hz|khz|db)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(token);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(
        m.captured(1).startsWith('+') ? m.captured(1).mid(1) : m.captured(1), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    number->value = v;
    number->unit = m.captured(2).toLower();
    return true;
}

EqTextType typeOf(const QString &keyword)
{
    static const struct
    {
        const char *keyword;
        EqTextType type;
    } types[] = {
        {"PK", EqTextType::Peak},
        {"PEQ", EqTextType::Peak},
        {"LSC", EqTextType::LowShelfCentre},
        {"HSC", EqTextType::HighShelfCentre},
        {"LS", EqTextType::LowShelfCorner},
        {"HS", EqTextType::HighShelfCorner},
        {"LP", EqTextType::LowPass},
        {"HP", EqTextType::HighPass},
        {"LPQ", EqTextType::LowPassQ},
        {"HPQ", EqTextType::HighPassQ},
        {"AP", EqTextType::AllPass},
        {"BP", EqTextType::BandPass},
        {"NO", EqTextType::Notch},
    };
    for (const auto &t : types) {
        if (keyword == QLatin1String(t.keyword))
            return t.type;
    }
    return EqTextType::Other;
}

bool isShelf(EqTextType type)
{
    return type == EqTextType::LowShelfCentre || type == EqTextType::HighShelfCentre
        || type == EqTextType::LowShelfCorner || type == EqTextType::HighShelfCorner;
}

// Reads the tokens of one filter line after "Filter n:"; false with *error set
// when the line is broken.
class FilterLine
{
public:
    FilterLine(const QStringList &tokens, EqTextFilter *filter)
        : m_tokens(tokens)
        , m_filter(filter)
    { }

    // Returns false with an error, or true; *skipped tells an OFF or None line.
    bool read(bool *skipped, QString *error);

private:
    bool atEnd() const { return m_pos >= m_tokens.size(); }
    QString peek() const { return atEnd() ? QString() : m_tokens.at(m_pos); }
    QString take() { return atEnd() ? QString() : m_tokens.at(m_pos++); }
    bool readSlope();
    bool readValue(const QString &name, Number *number, QString *error);
    bool readFrequency(QString *error);
    bool readShortForm(QString *error);
    bool readParameter(QString *error);
    bool checkRequired(QString *error) const;

    QStringList m_tokens;
    EqTextFilter *m_filter;
    int m_pos = 0;
    bool m_hasFrequency = false;
};

bool FilterLine::read(bool *skipped, QString *error)
{
    *skipped = false;
    const QString state = take().toUpper();
    if (state == QLatin1String("OFF")) {
        *skipped = true;
        return true;
    }
    if (state != QLatin1String("ON")) {
        *error = state.isEmpty() ? QStringLiteral("no ON or OFF")
                                 : QStringLiteral("\"%1\" where ON or OFF belongs").arg(state);
        return false;
    }
    const QString keyword = take();
    if (keyword.isEmpty()) {
        *error = QStringLiteral("no filter type");
        return false;
    }
    if (keyword.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
        *skipped = true;
        return true;
    }
    m_filter->typeText = keyword.toUpper();
    m_filter->type = typeOf(m_filter->typeText);
    if (isShelf(m_filter->type))
        readSlope();
    while (!atEnd()) {
        if (!readParameter(error))
            return false;
    }
    return checkRequired(error);
}

// "LS 12dB", "LS 12 dB", "LSC 20 dB": a slope in dB per octave after a shelf.
bool FilterLine::readSlope()
{
    Number n;
    if (!parseNumber(peek(), &n))
        return false;
    if (n.unit == QLatin1String("db")) {
        take();
    } else if (n.unit.isEmpty() && m_pos + 1 < m_tokens.size()
               && m_tokens.at(m_pos + 1).compare(QLatin1String("dB"), Qt::CaseInsensitive) == 0) {
        m_pos += 2;
    } else {
        return false;
    }
    m_filter->slopeDb = n.value;
    m_filter->typeText += QStringLiteral(" %1dB").arg(n.value);
    return true;
}

bool FilterLine::readValue(const QString &name, Number *number, QString *error)
{
    const QString token = take();
    if (token.isEmpty() || token == QLatin1String(",")) {
        *error = QStringLiteral("%1 has no number").arg(name);
        return false;
    }
    if (!parseNumber(token, number)) {
        *error = QStringLiteral("%1 \"%2\" is not a number").arg(name, token);
        return false;
    }
    return true;
}

bool FilterLine::readFrequency(QString *error)
{
    Number n;
    if (!readValue(QStringLiteral("Fc"), &n, error))
        return false;
    QString unit = n.unit;
    if (unit.isEmpty()) {
        const QString next = peek().toLower();
        if (next == QLatin1String("hz") || next == QLatin1String("khz")) {
            unit = next;
            take();
        }
    }
    if (unit == QLatin1String("db")) {
        *error = QStringLiteral("Fc is given in dB");
        return false;
    }
    m_filter->frequency = unit == QLatin1String("khz") ? n.value * 1000.0 : n.value;
    m_hasFrequency = true;
    if (!(m_filter->frequency > 0.0)) {
        *error = QStringLiteral("Fc %1 is not above 0 Hz").arg(n.value);
        return false;
    }
    if (peek() == QLatin1String(","))
        return readShortForm(error);
    return true;
}

// "Fc 168.55, -2.98, 0.94": frequency, gain and Q separated by commas.
bool FilterLine::readShortForm(QString *error)
{
    take(); // the comma
    Number gain;
    if (!readValue(QStringLiteral("Gain"), &gain, error))
        return false;
    if (take() != QLatin1String(",")) {
        *error = QStringLiteral("the short form needs frequency, gain and Q");
        return false;
    }
    Number q;
    if (!readValue(QStringLiteral("Q"), &q, error))
        return false;
    m_filter->gain = gain.value;
    m_filter->hasGain = true;
    m_filter->q = q.value;
    m_filter->hasQ = true;
    return true;
}

bool FilterLine::readParameter(QString *error)
{
    const QString token = take();
    const QString key = token.toLower();
    Number n;
    if (key == QLatin1String("fc"))
        return readFrequency(error);
    if (key == QLatin1String("gain")) {
        if (!readValue(QStringLiteral("Gain"), &n, error))
            return false;
        if (n.unit.isEmpty() && peek().compare(QLatin1String("dB"), Qt::CaseInsensitive) == 0)
            take();
        m_filter->gain = n.value;
        m_filter->hasGain = true;
        return true;
    }
    if (key == QLatin1String("q")) {
        if (!readValue(QStringLiteral("Q"), &n, error))
            return false;
        m_filter->q = n.value;
        m_filter->hasQ = true;
        return true;
    }
    if (key == QLatin1String("bw")) {
        if (peek().compare(QLatin1String("Oct"), Qt::CaseInsensitive) != 0) {
            *error = QStringLiteral("BW without Oct");
            return false;
        }
        take();
        if (!readValue(QStringLiteral("BW Oct"), &n, error))
            return false;
        if (!(n.value > 0.0)) {
            *error = QStringLiteral("BW Oct %1 is not above 0").arg(n.value);
            return false;
        }
        m_filter->q = EqTextParser::qFromOctaves(n.value);
        m_filter->hasQ = true;
        return true;
    }
    *error = QStringLiteral("unexpected \"%1\"").arg(token);
    return false;
}

bool FilterLine::checkRequired(QString *error) const
{
    const EqTextType t = m_filter->type;
    if (!m_hasFrequency && t != EqTextType::Other) {
        *error = QStringLiteral("%1 has no Fc").arg(m_filter->typeText);
        return false;
    }
    const bool needsGain = t == EqTextType::Peak || isShelf(t);
    const bool needsQ = t == EqTextType::Peak || t == EqTextType::LowPassQ
        || t == EqTextType::HighPassQ || t == EqTextType::AllPass
        || ((t == EqTextType::LowShelfCentre || t == EqTextType::HighShelfCentre)
            && m_filter->slopeDb == 0.0);
    if (needsGain && !m_filter->hasGain) {
        *error = QStringLiteral("%1 has no Gain").arg(m_filter->typeText);
        return false;
    }
    if (needsQ && !m_filter->hasQ) {
        *error = QStringLiteral("%1 has no Q").arg(m_filter->typeText);
        return false;
    }
    if (m_filter->hasQ && !(m_filter->q > 0.0)) {
        *error = QStringLiteral("Q %1 is not above 0").arg(m_filter->q);
        return false;
    }
    return true;
}

bool hasControlCharacters(const QString &line)
{
    for (const QChar c : line) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\f'))
            return true;
    }
    return false;
}

// Commands of the PC equaliser format that change what the filters mean
// (another channel, a stage, a file, a graphic equaliser); this import puts
// every filter on the one chosen channel and says so.
QString commandNote(const QString &line)
{
    static const QRegularExpression re(
        QStringLiteral("^(Channel|Device|Include|GraphicEQ|Convolution|Copy|Delay|Stage|If|"
                       "ElseIf|Else|EndIf|Eval|LoudnessCorrection)\\s*:"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return {};
    return QStringLiteral("\"%1:\" is not taken into account; every filter goes to the chosen "
                          "channel")
        .arg(m.captured(1));
}

class DocumentReader
{
public:
    explicit DocumentReader(EqTextDocument *doc)
        : m_doc(doc)
    { }
    void readLine(int lineNumber, const QString &raw);

private:
    void readPreamp(int lineNumber, const QString &body);
    void readFilter(int lineNumber, int number, const QString &body);

    EqTextDocument *m_doc;
};

void DocumentReader::readLine(int lineNumber, const QString &raw)
{
    static const QRegularExpression preampRe(QStringLiteral("^preamp\\s*:(.*)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // "Filter 3:", "Filter:", "Filter  12 :"; not "Filter Settings file".
    static const QRegularExpression filterRe(QStringLiteral("^filter\\s*(\\d*)\\s*:(.*)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString line = raw.trimmed();
    QRegularExpressionMatch m = preampRe.match(line);
    if (m.hasMatch()) {
        readPreamp(lineNumber, m.captured(1));
        return;
    }
    m = filterRe.match(line);
    if (m.hasMatch()) {
        readFilter(lineNumber, m.captured(1).toInt(), m.captured(2));
        return;
    }
    const QString note = commandNote(line);
    if (!note.isEmpty())
        m_doc->notes.append({lineNumber, note});
}

void DocumentReader::readPreamp(int lineNumber, const QString &body)
{
    const QStringList tokens =
        body.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    Number n;
    const bool unitOk = tokens.size() == 1
        || (tokens.size() == 2
            && tokens.at(1).compare(QLatin1String("dB"), Qt::CaseInsensitive) == 0);
    if (tokens.isEmpty() || !parseNumber(tokens.at(0), &n) || !unitOk
        || (!n.unit.isEmpty() && n.unit != QLatin1String("db"))) {
        m_doc->errors.append(
            {lineNumber,
             tokens.isEmpty()
                 ? QStringLiteral("Preamp has no number")
                 : QStringLiteral("Preamp \"%1\" is not a number in dB").arg(body.trimmed())});
        return;
    }
    // Several preamps on one channel add up, in dB.
    m_doc->preampDb += n.value;
    m_doc->hasPreamp = true;
}

void DocumentReader::readFilter(int lineNumber, int number, const QString &body)
{
    if (hasControlCharacters(body)) {
        m_doc->errors.append({lineNumber, QStringLiteral("control characters in a filter line")});
        return;
    }
    QString spaced = body;
    spaced.replace(QLatin1Char(','), QLatin1String(" , "));
    const QStringList tokens =
        spaced.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    EqTextFilter filter;
    filter.line = lineNumber;
    filter.number = number;
    QString error;
    bool skipped = false;
    if (!FilterLine(tokens, &filter).read(&skipped, &error)) {
        m_doc->errors.append({lineNumber, error});
        return;
    }
    if (skipped) {
        ++m_doc->switchedOff;
        return;
    }
    m_doc->filters.append(filter);
}

} // namespace

EqTextDocument EqTextParser::parse(const QByteArray &bytes)
{
    EqTextDocument doc;
    doc.refusal = refusedText(bytes);
    if (!doc.refusal.isEmpty())
        return doc;
    QString text;
    if (!decode(bytes, &text, &doc.refusal))
        return doc;
    // CRLF, LF and a lone CR all end a line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    DocumentReader reader(&doc);
    for (int i = 0; i < lines.size(); ++i)
        reader.readLine(i + 1, lines.at(i));
    return doc;
}

double EqTextParser::qFromOctaves(double octaves)
{
    const double p = std::pow(2.0, octaves);
    return std::sqrt(p) / (p - 1.0);
}
