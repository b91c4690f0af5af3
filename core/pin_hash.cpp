/*
 * Reduces typed text to a four-figure PIN and checks it against the stored hash or the build's
 * default. Setting and checking a parental PIN both go through normalizePin and hashParentalPin,
 * so these must keep giving the same text for the same PIN. Account PINs take a separate path,
 * accountPinForm, which pads and cuts without dropping other characters.
 */
#include "core/pin_hash.h"

#include "core/build_settings.h"
#include "core/parental_lock_state.h"

#include <cstdint>

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Signed hexadecimal of the hash, as the stored hashes have always been
// written: a negative value keeps its "-" and the magnitude follows.
QString signedHex(std::uint64_t h)
{
    const auto value = static_cast<std::int64_t>(h);
    if (value >= 0)
        return QString::number(static_cast<qulonglong>(value), 16);
    // The magnitude of a negative value; for -2^63 it is 2^63, which fits
    // the unsigned type.
    const std::uint64_t magnitude = ~h + 1;
    // With all 64 bits set the value is -1, so the magnitude is 1 and the text "-1".
    return QStringLiteral("-") + QString::number(static_cast<qulonglong>(magnitude), 16);
}

} // namespace

QString normalizePin(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (isAsciiDigit(c)) {
            digits.append(c);
            if (digits.size() == 4)
                break;
        }
    }
    return digits;
}

bool isValidPin(const QString &text)
{
    if (text.size() != 4)
        return false;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

QString accountPinForm(const QString &pin)
{
    QString form = pin;
    if (form.size() < 4)
        form.prepend(QString(4 - form.size(), QLatin1Char('0')));
    return form.left(4);
}

// An empty PIN becomes "0000" and can be typed; "12a" becomes "012a" and cannot.
bool canTypeAccountPin(const QString &pin) { return isValidPin(accountPinForm(pin)); }

QString hashParentalPinWithSalt(const QString &pin, const QString &salt)
{
    const QString s = salt + QLatin1Char('|') + normalizePin(pin);
    std::uint64_t h = 0xcbf29ce484222325ULL;
    constexpr std::uint64_t prime = 0x100000001b3ULL;
    for (QChar unit : s) {
        h ^= unit.unicode();
        h *= prime;
    }
    QString text = signedHex(h);
    // Zeros go before the sign: "-1" becomes fourteen zeros and then "-1", while a negative value
    // with sixteen figures stays at 17 characters.
    if (text.size() < 16)
        text.prepend(QString(16 - text.size(), QLatin1Char('0')));
    return text;
}

QString hashParentalPin(const QString &pin)
{
    // A changed salt makes hashes stored earlier stop matching.
    return hashParentalPinWithSalt(pin, BuildSettings::current().parentalPinSalt);
}

bool verifyParentalPin(const ParentalLockState &state, const QString &entered)
{
    const QString pin = normalizePin(entered);
    if (!isValidPin(pin))
        return false;
    // Once a hash is stored, the default PIN is not consulted.
    if (!state.pinHash.isEmpty())
        return state.pinHash == hashParentalPin(pin);
    return pin == BuildSettings::current().defaultPin;
}
