#include "params/eqtextfile.h"

#include "dsp/eqtextparser.h"
#include "params/boundedfile.h"

EqTextDocument readEqTextFile(const QString &path)
{
    QByteArray bytes;
    QString error;
    if (readBoundedFile(path, EqTextParser::MaxBytes, &bytes, &error) != BoundedReadResult::Read) {
        EqTextDocument refused;
        refused.refusal = error;
        return refused;
    }
    return EqTextParser::parse(bytes);
}
