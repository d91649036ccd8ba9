// Arbitrary bytes through the number readers, the held file names and the INI parser. Besides the
// sanitizers' own checks, it traps when a result breaks what callers rely on.
#include "util/iniFile.h"
#include "util/nativeNames.h"
#include "util/numbers.h"
#include "util/textUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool isIniBlank(QChar ch) {
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t');
}

void checkValue(const IniFile& ini, const QString& section, const QString& key) {
    const std::optional<QString> value = ini.value(section, key);
    if (!value)
        return;
    check(value->toUcs4().size() <= 2047);
    if (!value->isEmpty())
        check(!isIniBlank(value->front()) && !isIniBlank(value->back()));
    const QString text = ini.readText(section, key, QString());
    check(!text.startsWith(QLatin1Char(' ')) && !text.endsWith(QLatin1Char(' ')));
    int number = 0;
    if (TextToInt(*value, number))
        check(ini.readInt(section, key, ~number) == number);
}

void numbers(const QString& text) {
    const double value = TextToFloat(text, std::nan(""));
    check(!std::isinf(value));
    // Blanks around the number and a decimal comma never change the result.
    const double padded = TextToFloat(QStringLiteral("  ") + text + QLatin1Char(' '), std::nan(""));
    check((std::isnan(value) && std::isnan(padded)) || value == padded);

    int number = 0;
    if (TextToInt(text, number)) {
        int again = ~number;
        check(TextToInt(QStringLiteral("  ") + text, again) && again == number);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    numbers(QString::fromUtf8(bytes));
    numbers(QString::fromLatin1(bytes));

    // The hand-written validator agrees with Qt's strict decoder.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8(bytes);
    check(IsValidUtf8(bytes) == !utf8.hasError());
    if (!utf8.hasError())
        check(DecodeUtf8Or1251(bytes) == decoded);

    // A name held by its bytes leads back to exactly those bytes, and shows as text Qt accepts.
    const QString held = NameFromNative(bytes);
    check(NativeName(held) == bytes);
    check(ShownName(held).isValidUtf16());

    const IniFile ini = IniFile::parse(bytes);
    checkValue(ini, QStringLiteral("s"), QStringLiteral("k"));
    checkValue(ini, QStringLiteral("S"), QStringLiteral("K"));
    checkValue(ini, QStringLiteral("~~~COMMON"), QStringLiteral("ItsMe"));
    checkValue(ini, QString(), QString());
    return 0;
}
