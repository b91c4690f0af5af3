#pragma once

#include <QString>

// Masks credentials in text bound for the diagnostic log, the console or the
// crash log: the password segment of stream URLs, the user-info password, and
// the values of secret-looking query parameters.

// Replaces every http(s) URL in `text` by its redacted form; the rest stays.
QString sanitizeLogText(const QString &text);
// One URL with its credentials masked; text that does not parse as a URL with
// a scheme falls back to `redactSecretParams`.
QString redactUrl(const QString &url);
// Masks the values of name=value pairs whose name looks secret.
QString redactSecretParams(const QString &text);
