#pragma once

#include <QString>

struct ParentalLockState;

// The PIN candidate of any typed text: only the ASCII numerals, and at most
// the first four of them.
QString normalizePin(const QString &text);

// True when the whole text is exactly four ASCII numerals (no normalising).
bool isValidPin(const QString &text);

// The form in which an account or playlist PIN is compared with what the pad
// typed: padded on the left with "0" to four characters, then cut to its
// first four ("7" is "0007", "12345" is "1234").
QString accountPinForm(const QString &pin);
// Whether that form can be typed on the pad at all (four ASCII numerals).
bool canTypeAccountPin(const QString &pin);

// The storage form of a parental PIN: 64-bit FNV-1a over the UTF-16 code units
// of the build's salt, "|" and the normalised PIN, written as signed
// lower-case hexadecimal and padded with "0" in front to 16 characters.
QString hashParentalPin(const QString &pin);
// The same with an explicit salt (the hash form is fixed; only the salt is a
// build setting).
QString hashParentalPinWithSalt(const QString &pin, const QString &salt);

// Whether a typed text is the parental PIN: the stored hash when there is one,
// else the build's default PIN.
bool verifyParentalPin(const ParentalLockState &state, const QString &entered);
